#pragma once

#include "game/ControllableObject.h"
#include "physics/GeomInfo.h"
#include "physics/MotorAngles.h"

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class CModel;
class CModel_MD3;
class CWeapon;
struct lua_State;

enum ENPCState
{
    NPC_IDLE = 0,
    NPC_RUN = 2,
    NPC_BACKWARD = 3,
    NPC_DYING = 5,
    NPC_DEAD = 7,
};

// A character. From an MD3 character model it stands on a two-sphere rig: an
// upper body held upright by an angular motor and a foot sphere rolled like a
// wheel by a universal joint's motor, with leg and torso animations chosen by
// its state. From a model definition it is assembled from the definition's
// bodies, geometries and joints, and scripts move it through its joints.
class CNPC : public CControllableObject
{
public:
    const char* GetKindName() const override { return "character"; }
    static constexpr int kMaxHealth = 100;

    // Builds the character from model (shared, owned by the model manager). Throws
    // std::runtime_error("Must have at least 1 body!") when model is null or a definition
    // without a body that can be made.
    explicit CNPC(CModel* model);
    // The same with the model the manager finds or loads under modelName.
    explicit CNPC(const std::string& modelName);
    // Leaves the lists and the collision space; destroys its geometries, bodies and joints.
    ~CNPC() override;

    void Draw() override;
    dGeomID GetGeom() override { return m_geom; }
    dBodyID GetBody() override { return m_rootBody; }
    CVector3 GetForward() override;
    CVector3 GetUp() override;
    // Turns about +y, the shorter way, until the look faces v's horizontal direction.
    void SetForward(const CVector3& v) override;
    CVector3 GetLinearVelocity() override;
    void SetLinearVelocity(const CVector3& velocity) override;
    void SetPosition(const CVector3& position) override;
    CVector3 GetPosition() override;
    CQuaternion GetRotation() override;
    // Tilts the look by delta radians (the total kept within -1.4 .. 1.0; positive looks down).
    void Pitch(float delta) override;
    // Turns the body and the look by angle radians about +y.
    void Yaw(float angle) override;
    void ApplyForce(const CVector3& force) override;
    // Takes amount from the health (NaN and infinities are ignored); at 0 or below it starts dying.
    void ApplyDamage(float amount) override;
    // Advances the animation (see Animate), then resets the aim to the look and raises "OnThink",
    // unless dead.
    void Think() override;
    // Tells the definition's angular motors their angles and drives the rig's wheel for the state.
    void PhysicsStep() override;
    // Prints the look and fires the held weapon.
    void Fire() override;
    void MoveForward() override;
    void StopMoving() override;
    void MoveBackward() override;

    virtual CVector3 GetAimDirection() { return m_aim; }
    virtual void OnDeath() {}

    // The held weapon, or null (held weakly: a deleted weapon reads as none).
    CWeapon* GetWeapon() const;
    // Lets go of the held weapon and takes weapon (may be null), becoming its holder.
    void SetWeapon(CWeapon* weapon);
    void SetAim(const CVector3& aim) { m_aim = aim; }
    // The joint made for the definition's joint of that name, or null.
    dJointID FindJoint(const std::string& name) const;

    int GetHealth() const { return m_health; }
    // Whether health is left (a dying or dead character has none; the player gets it back at once).
    bool IsAlive() const { return m_health > 0; }
    int GetState() const { return m_state; }
    bool IsMD3() const { return m_isMD3; }
    float GetPitch() const { return m_pitch; }
    const CVector3& GetLook() const { return m_look; }
    CModel* GetModel() const { return m_model; }
    dBodyID GetFootBody() const { return m_footBody; }
    dJointID GetDriveJoint() const { return m_driveJoint; }
    const std::map<std::string, dBodyID>& GetBodies() const { return m_bodyByName; }
    int GetUpperAnimation() const { return m_upperAnimation; }
    int GetLowerAnimation() const { return m_lowerAnimation; }
    // The torso's and legs' frames: current, next and pending.
    unsigned GetUpperFrame() const { return m_upperFrame; }
    unsigned GetLowerFrame() const { return m_lowerFrame; }

protected:
    // One geometry of a definition-built character and the mesh part drawn at its body.
    struct SGeomPart
    {
        dGeomID geom = nullptr;
        std::string name;
    };

    // Picks the torso and legs animations for the state (MD3 characters only).
    void ChooseAnimations();
    void SetState(int state);
    // Takes amount off the health, truncated to whole points; at 0 or below the character starts dying.
    void LoseHealth(double amount);
    void BuildRig();
    void BuildFromTemplates();
    CGeomInfo* NewInfo(const CGeomInfo& from);
    // Advances the torso's (upper) or the legs' frame counters by the frame time.
    void AdvanceFrames(bool upper);
    // Advances both parts' frames by this frame's time, once a frame however often it is called
    // (MD3 characters only); the end of the death makes the character dead.
    void Animate();

    int m_health = kMaxHealth;
    int m_maxHealth = kMaxHealth;
    float m_bodyMass = 50.0f;
    int m_state = NPC_RUN;
    int m_upperAnimation = 0;
    int m_lowerAnimation = 0;
    unsigned m_upperFrame = 0, m_upperNextFrame = 0, m_upperPendingFrame = 0;
    unsigned m_lowerFrame = 0, m_lowerNextFrame = 0, m_lowerPendingFrame = 0;
    float m_upperLerp = 0.0f;
    float m_lowerLerp = 0.0f;
    bool m_animated = false;
    std::uint32_t m_animatedTick = 0; // the timer's tick of the frame last animated
    CModel* m_model = nullptr; // owned by the model manager
    CModel_MD3* m_character = nullptr; // m_model as a character model, or null
    bool m_isMD3 = false;
    CObjectRef m_weapon;
    CVector3 m_aim;
    CVector3 m_look{1.0f, 0.0f, 0.0f};
    CVector3 m_up{0.0f, 0.0f, 0.0f};
    float m_pitch = 0.0f;
    dGeomID m_geom = nullptr;
    dGeomID m_upperGeom = nullptr;
    dGeomID m_lowerGeom = nullptr;
    dBodyID m_rootBody = nullptr;
    dBodyID m_footBody = nullptr;
    dJointID m_driveJoint = nullptr;
    std::map<std::string, dBodyID> m_bodyByName;
    std::map<std::string, dJointID> m_jointByName;
    CMotorAngles m_motorAngles; // the definition's angular motors
    bool m_hasGeomSpace = false;
    std::vector<SGeomPart> m_geomParts;
    std::vector<std::unique_ptr<CGeomInfo>> m_infos;
};

// Prints on the console why a character could not be made.
void PrintCharacterFailure(const std::runtime_error& error);

class CResource;

// The model LoadModel loaded under name, or null after warning that the script function
// `function` was given a model that was never loaded; not owned.
CResource* FindLoadedModel(const char* function, const char* name);

// A new T made from arguments, or null after printing on the console why it could not be made.
template <class T, class... Arguments>
T* MakeCharacter(Arguments&&... arguments)
{
    try {
        return new T(std::forward<Arguments>(arguments)...);
    } catch (const std::runtime_error& error) {
        PrintCharacterFailure(error);
        return nullptr;
    }
}

// Script functions: CreateNPC(model), SetNPCCurrentWeapon(character, weapon), GetNPCJoint(character,
// name), FireWeapon(character), SetNPCWeaponForward(character, x, y, z).
int ScriptCreateNPC(lua_State* L);
int ScriptSetNPCCurrentWeapon(lua_State* L);
int ScriptGetNPCJoint(lua_State* L);
int ScriptFireWeapon(lua_State* L);
int ScriptSetNPCWeaponForward(lua_State* L);
