/*
 * Makes weapons for scripts, fires them at a limited rate and draws their model and crosshair. A
 * script's create call puts the new weapon in a store that owns it and returns a handle;
 * MoveWeaponToWorld later passes that ownership to the world list. Pose and aim are not kept here
 * but asked of the holder at each call, so Draw follows the holder. Firing ends in an event on the
 * attached entity, whose script decides the effect.
 */
#include "game/Weapon.h"

#include "core/Timer.h"
#include "game/ObjectFunctions.h"
#include "model/Model.h"
#include "model/ModelManager.h"
#include "physics/PhysicsSpace.h"
#include "render/Material.h"
#include "render/MaterialManager.h"
#include "render/Renderer.h"
#include "script/ScriptSystem.h"

#include <GL/gl.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using S = CScriptSystem;

// Weapons are in no object list and nothing deletes them: they belong here until process exit.
std::vector<std::unique_ptr<CWeapon>>& WeaponStore()
{
    static std::vector<std::unique_ptr<CWeapon>> store;
    return store;
}

} // namespace

CWeapon::CWeapon(const std::string& modelName, const std::string& weaponName, const std::string& crosshairName)
{
    m_model = CModelManager::Get().LoadModel(modelName);
    if (m_model == nullptr)
        throw std::runtime_error("Oh teh nos!");
    // The cast gives null for a missing image or another kind of material; the weapon is still
    // made, and DrawCrosshair then draws nothing.
    m_crosshair = dynamic_cast<CMaterial*>(CMaterialManager::Get().LoadMaterial(crosshairName));
    m_crosshairName = crosshairName;
    m_weaponName = weaponName;
}

CWeapon::~CWeapon()
{
    std::cout << "Deleting weapon!" << '\n';
}

CVector3 CWeapon::GetForward()
{
    // The weak reference is read once into a local, so the null test and the call use the same
    // holder.
    CObject* holder = m_holder.Get();
    return holder ? holder->GetForward() : CVector3(1.0f, 0.0f, 0.0f);
}

CVector3 CWeapon::GetUp()
{
    CObject* holder = m_holder.Get();
    return holder ? holder->GetUp() : CVector3(0.0f, 1.0f, 0.0f);
}

CVector3 CWeapon::GetPosition()
{
    CObject* holder = m_holder.Get();
    return holder ? holder->GetPosition() : CVector3();
}

CQuaternion CWeapon::GetRotation()
{
    CObject* holder = m_holder.Get();
    return holder ? holder->GetRotation() : CQuaternion(0.0f, 1.0f, 0.0f, 0.0f);
}

void CWeapon::Fire()
{
    FireAt(CTimer::Get().GetCurrentTicks());
}

bool CWeapon::FireAt(std::uint32_t now)
{
    CScriptableEntity* entity = GetEntity();
    // With a last shot at 5000 and an interval of 1000, a call at 5999 is refused and one at 6000
    // fires. A refusal leaves the last fire time alone, so holding the trigger does not postpone
    // the next shot.
    if (entity == nullptr || now < m_lastFireTime + m_fireInterval)
        return false;
    // Stored before the event goes out, so a handler that fires this weapon again at the same
    // clock reading is refused instead of recursing.
    m_lastFireTime = now;
    entity->FireEvent(kEventFire);
    return true;
}

void CWeapon::Draw()
{
    const CVector3 position = GetPosition();
    CVector3 axis;
    float angle = 0.0f;
    GetRotation().ToAxisAngle(axis, angle);
    glPushMatrix();
    glTranslatef(position.x, position.y, position.z);
    glRotatef(angle * kRadiansToDegrees, axis.x, axis.y, axis.z);
    DrawModel();
    glPopMatrix();
}

void CWeapon::DrawModel()
{
    if (m_model == nullptr) {
        std::cout << "m_model = NULL!" << '\n';
        return;
    }
    m_model->Draw(CVector3(), CQuaternion(0.0f, 1.0f, 0.0f, 0.0f));
}

void CWeapon::DrawCrosshair()
{
    if (m_crosshair == nullptr)
        return;
    CRenderer& renderer = CRenderer::Get();
    // On an 800 by 600 screen the corner lands at (392, 292).
    const float x = float(renderer.GetScreenWidth()) / 2.0f - 8.0f;
    const float y = float(renderer.GetScreenHeight()) / 2.0f - 8.0f;
    if (renderer.DrawTexturedQuad(x, y, m_crosshair, nullptr) != 0)
        std::cout << "Error drawing crosshair!" << '\n';
}

bool MoveWeaponToWorld(CWeapon* weapon)
{
    auto& store = WeaponStore();
    const auto found =
        std::find_if(store.begin(), store.end(), [weapon](const auto& held) { return held.get() == weapon; });
    if (found == store.end())
        return false;
    // A weapon has no geometry: in the world list it only waits for the sweep.
    CPhysicsSpace::Get().AddObject(found->release());
    // The slot is already null after release, so erasing it does not delete the weapon the world
    // list now has.
    store.erase(found);
    return true;
}

int ScriptCreateRangedWeapon(lua_State* L)
{
    S::CheckArgCount(L, 3);
    const char* model = S::GetString(L, -3);
    const char* name = S::GetString(L, -2);
    const char* crosshair = S::GetString(L, -1);
    if (model == nullptr || name == nullptr || crosshair == nullptr) {
        S::PushNil(L);
        return 1;
    }
    try {
        // A constructor that throws does so before push_back runs, so a failed load leaves the
        // store unchanged and the script gets nil.
        WeaponStore().push_back(std::make_unique<CRangedWeapon>(model, name, crosshair));
    } catch (const std::runtime_error&) {
        S::PushNil(L);
        return 1;
    }
    S::PushHandle(L, WeaponStore().back().get());
    return 1;
}

int ScriptCreateMeleeWeapon(lua_State*)
{
    return 0;
}

int ScriptGetWeaponForward(lua_State* L)
{
    S::CheckArgCount(L, 1);
    CWeapon* weapon = S::GetTargetAs<CWeapon>(L, -1);
    // A target that is no weapon gives the zero vector, not nil.
    PushVector3(L, weapon ? weapon->GetForward() : CVector3());
    return 1;
}
