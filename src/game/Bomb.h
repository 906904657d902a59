#pragma once

#include "game/Projectile.h"

// A robot's bomb: a rocket without thrust or lifetime ("rocket.ozm", mass 50,
// radius 0.2) that leaves a puff of smoke instead of raising "OnDetonate".
class CBomb : public CRangedWeapon_Projectile
{
public:
    const char* GetKindName() const override { return "bomb"; }
    static constexpr int kSmokePuffs = 20;

    // Throws as the rocket does when "rocket.ozm" cannot be loaded.
    CBomb();

    // Blast and smoke at point, marked dead; no script event.
    void Detonate(const CVector3& point) override;
};
