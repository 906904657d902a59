#pragma once

#include "game/NPC.h"

#include <cstdint>

// A hovering enemy built from "robot.ozm": it pushes itself up when the
// ground is near below, patrols a rectangle of the world, drops a bomb every
// four to four and a half seconds, keeps at least four robots in the world,
// and blows up when it touches the terrain.
class CRobot : public CNPC
{
public:
    const char* GetKindName() const override { return "robot"; }
    static constexpr int kMinimumPopulation = 4;
    static constexpr int kSpawnCount = 3;

    // Throws std::runtime_error("Must have at least 1 body!") when "robot.ozm" gives no body.
    CRobot();
    ~CRobot() override;

    // Remembers touching a terrain block.
    void OnCollide(CObject* other) override;
    // Explosion, bomb, wreck and population, in that order.
    void Think() override;
    // Lift near the ground, fall brake and patrol.
    void PhysicsStep() override;

    // How many robots exist (made and not yet deleted).
    static int GetCount() { return s_count; }
    bool HasTouchedTerrain() const { return m_touchedTerrain; }

private:
    std::uint32_t m_nextFireTime = 0;
    bool m_touchedTerrain = false;
    bool m_patrolPositiveX = true;
    bool m_patrolPositiveZ = true;

    static inline int s_count = 0;
};

// Script functions CreateRobot() and GetClosestRobot(x, y, z): a robot's handle, or nil.
int ScriptCreateRobot(lua_State* L);
int ScriptGetClosestRobot(lua_State* L);
