/*
 * Routes input to a single object that is looked up afresh through a weak reference on every call,
 * so a deleted player object turns input into a no-op.
 */
#include "game/PlayerController.h"

#include "game/ControllableObject.h"
#include "script/ScriptSystem.h"

#include <iostream>

CPlayerController& CPlayerController::Get()
{
    static CPlayerController controller;
    return controller;
}

// Null drops the player object but leaves the renderer's current camera as it is.
void CPlayerController::SetPlayerObject(CObject* object)
{
    if (object != nullptr)
        object->AttachCamera();
    m_player.Set(object);
}

void CPlayerController::Pitch(float delta)
{
    if (CObject* player = m_player.Get())
        player->Pitch(delta);
}

void CPlayerController::Yaw(float angle)
{
    if (CObject* player = m_player.Get())
        player->Yaw(angle);
}

void CPlayerController::MoveForward()
{
    // The cast gives null both without a player object and for one that cannot be controlled, so
    // one test covers both.
    if (auto* player = dynamic_cast<CControllableObject*>(m_player.Get()))
        player->MoveForward();
}

void CPlayerController::StopMoving()
{
    if (auto* player = dynamic_cast<CControllableObject*>(m_player.Get()))
        player->StopMoving();
}

void CPlayerController::Fire()
{
    // Objects are deleted only by the sweep: the player object lives through this call.
    CObject* player = m_player.Get();
    if (player == nullptr)
        return;
    if (auto* controllable = dynamic_cast<CControllableObject*>(player))
        controllable->Fire();
    // Raised for objects that are not controllable too, and after the shot, so the script's
    // handler sees its result.
    if (CScriptableEntity* entity = player->GetEntity())
        entity->FireEvent(kEventFire);
}

void CPlayerController::Update()
{
    if (CObject* player = m_player.Get())
        player->UpdateCamera();
}

int ScriptSetPlayerObject(lua_State* L)
{
    using S = CScriptSystem;
    S::CheckArgCount(L, 1);
    CObject* object = S::GetTargetAs<CObject>(L, -1);
    // A null handle leaves the present player object in place.
    if (object == nullptr) {
        std::cout << "Object is NULL!" << '\n';
        S::PushBoolean(L, false);
        return 1;
    }
    CPlayerController::Get().SetPlayerObject(object);
    S::PushBoolean(L, true);
    return 1;
}
