/*
 * Builds the projectile with fixed rocket values; detonating flags it, then smokes, blasts and
 * finally kills it.
 */
#include "game/Bomb.h"

#include "game/RadialParticleSystem.h"
#include "physics/Blast.h"

CBomb::CBomb() : CRangedWeapon_Projectile("rocket.ozm", 50.0f, 0.2f, 0.0f, -1.0f, nullptr) {}

void CBomb::Detonate(const CVector3& point)
{
    m_detonated = true;
    MakeSmokeBurst(point, kSmokePuffs);
    ApplyBlast(point, kBlastRadius, kBlastStrength);
    Kill();
}
