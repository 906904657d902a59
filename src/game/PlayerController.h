#pragma once

#include "game/Object.h"

struct lua_State;

// Hands the player's input to the player object and keeps the camera on it.
// The frame loop calls Pitch, Yaw, then MoveForward or StopMoving, then Fire
// while fire is held, and Update after the physics step. Without a player
// object every call does nothing.
class CPlayerController
{
public:
    // The process-wide controller; lives until process exit.
    static CPlayerController& Get();

    // Makes object (may be null) the player object and, when not null, the camera holder. The
    // object is held weakly: once deleted there is no player object.
    void SetPlayerObject(CObject* object);
    // The player object, or null; not owned.
    CObject* GetPlayerObject() const { return m_player.Get(); }

    void Pitch(float delta);
    void Yaw(float angle);
    // Run and stop: only a controllable object reacts.
    void MoveForward();
    void StopMoving();
    // A controllable object fires; then "OnFire" is raised on the player object's entity.
    void Fire();
    // Copies the player object's pose into its camera.
    void Update();

private:
    CPlayerController() = default;

    CObjectRef m_player;
};

// Script function SetPlayerObject(object): true, or false for a null handle ("Object is NULL!").
int ScriptSetPlayerObject(lua_State* L);
