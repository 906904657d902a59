#pragma once

#include "game/NPC.h"

class CModel_MD3;

// The character the player plays, seen from the first person: drawn only as
// its weapon's crosshair. Every hurt counts (negative amounts too), and it
// gets its full health back when it dies instead of staying dead.
class CPlayerCharacter : public CNPC
{
public:
    const char* GetKindName() const override { return "player"; }
    // The MD3 rig of a character, owned by the model manager.
    explicit CPlayerCharacter(CModel_MD3* model);

    // Draws the held weapon's crosshair at the centre of the screen; nothing without a weapon.
    void Draw() override;
    void ApplyDamage(float amount) override;
    // Refills the health.
    void OnDeath() override;
};

// Script function CreatePlayerCharacter(model): the new player character's handle, or nil.
int ScriptCreatePlayerCharacter(lua_State* L);
