/*
 * Keeps the player's character in play when its health runs out: ApplyDamage turns each finite
 * amount into a loss, and OnDeath refills the health of the same object. The script function
 * builds the character on an MD3 model and enters it in the world and step lists.
 */
#include "game/PlayerCharacter.h"

#include "game/Weapon.h"
#include "model/ModelManager.h"
#include "model/Model_MD3.h"
#include "physics/PhysicsSpace.h"
#include "script/ScriptSystem.h"

#include <cmath>
#include <iostream>

CPlayerCharacter::CPlayerCharacter(CModel_MD3* model) : CNPC(model) {}

void CPlayerCharacter::Draw()
{
    if (CWeapon* weapon = GetWeapon())
        weapon->DrawCrosshair();
}

void CPlayerCharacter::ApplyDamage(float amount)
{
    if (!std::isfinite(amount))
        return;
    // The sign is dropped, so -10 and 10 both cost 10 health.
    const float hurt = std::fabs(amount);
    std::cout << "m_health = " << m_health << " amount = " << hurt << '\n';
    LoseHealth(hurt);
}

void CPlayerCharacter::OnDeath()
{
    m_health = m_maxHealth;
    std::cout << "maxhealth = " << m_maxHealth << '\n';
    std::cout << "DEATH! health = " << m_health << '\n';
}

int ScriptCreatePlayerCharacter(lua_State* L)
{
    using S = CScriptSystem;
    S::CheckArgCount(L, 1);
    // A model of another kind casts to null and ends as nil.
    auto* model = dynamic_cast<CModel_MD3*>(FindLoadedModel("CreatePlayerCharacter", S::GetString(L, -1)));
    CPlayerCharacter* player = model ? MakeCharacter<CPlayerCharacter>(model) : nullptr;
    if (player == nullptr) {
        S::PushNil(L);
        return 1;
    }
    CPhysicsSpace::Get().AddObject(player);
    CPhysicsSpace::Get().AddStepper(player);
    S::PushHandle(L, player);
    return 1;
}
