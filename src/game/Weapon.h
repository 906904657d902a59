#pragma once

#include "game/Object.h"

#include <cstdint>
#include <string>

class CMaterial;
class CModel;
struct lua_State;

// Something a character holds. Firing raises "OnFire" on the attached entity
// at most once per fire interval; the bound script decides what a shot does.
// While held, the weapon's pose and aim are its holder's. Weapons are in no
// object list: their holder draws the model at its hand and the crosshair.
class CWeapon : public CObject
{
public:
    const char* GetKindName() const override { return "weapon"; }
    static constexpr std::uint32_t kDefaultFireInterval = 1000;

    // Loads the model (throws std::runtime_error("Oh teh nos!") when it cannot) and the crosshair
    // image (a weapon without one draws none).
    CWeapon(const std::string& modelName, const std::string& weaponName, const std::string& crosshairName);
    // Prints "Deleting weapon!".
    ~CWeapon() override;

    // Draws the model at the weapon's pose (used only when something draws the weapon as an object).
    void Draw() override;
    dGeomID GetGeom() override { return nullptr; }
    dBodyID GetBody() override { return nullptr; }
    // The holder's answers while held; otherwise the defaults of a weapon lying nowhere.
    CVector3 GetForward() override;
    CVector3 GetUp() override;
    CVector3 GetPosition() override;
    CQuaternion GetRotation() override;

    virtual bool IsMelee() const = 0;
    // Raises "OnFire" when an entity is attached and the interval has passed since the last time.
    virtual void Fire();
    // Fire at the clock reading now (milliseconds); true when "OnFire" was raised.
    bool FireAt(std::uint32_t now);

    // The character holding the weapon (null: none); held weakly, so a deleted holder reads as none.
    void SetHolder(CObject* holder) { m_holder.Set(holder); }
    CObject* GetHolder() const { return m_holder.Get(); }
    // Draws the model at the current model-view origin, half a turn about its up axis.
    void DrawModel();
    // Draws the crosshair image with its top-left corner 8 pixels up and left of the screen centre.
    void DrawCrosshair();

    CModel* GetModel() const { return m_model; }
    CMaterial* GetCrosshair() const { return m_crosshair; }
    const std::string& GetWeaponName() const { return m_weaponName; }
    const std::string& GetCrosshairName() const { return m_crosshairName; }
    std::uint32_t GetLastFireTime() const { return m_lastFireTime; }

protected:
    CObjectRef m_holder;
    std::string m_weaponName;
    std::string m_crosshairName;
    std::uint32_t m_fireInterval = kDefaultFireInterval;
    std::uint32_t m_lastFireTime = 0;
    CModel* m_model = nullptr;        // owned by the model manager
    CMaterial* m_crosshair = nullptr; // owned by the material manager
};

class CRangedWeapon : public CWeapon
{
public:
    using CWeapon::CWeapon;
    bool IsMelee() const override { return false; }
};

class CMeleeWeapon : public CWeapon
{
public:
    using CWeapon::CWeapon;
    bool IsMelee() const override { return true; }
};

// Hands weapon from the weapons' store, which keeps weapons until process exit, to the world list,
// whose deletion sweep deletes it once it is killed; false (nothing changes) for a weapon the store
// does not hold.
bool MoveWeaponToWorld(CWeapon* weapon);

// Script functions. CreateRangedWeapon(model, name, crosshair): the new weapon's handle, or nil.
// CreateMeleeWeapon(...): no value, nothing made. GetWeaponForward(weapon): the aim as a vector.
int ScriptCreateRangedWeapon(lua_State* L);
int ScriptCreateMeleeWeapon(lua_State* L);
int ScriptGetWeaponForward(lua_State* L);
