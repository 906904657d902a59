#pragma once

#include "game/NPC.h"

#include <cstdint>

// A rectangle of the ground plane, in world x and z.
struct SRobotArea
{
    float minX = 0.0f, minZ = 0.0f, maxX = 0.0f, maxZ = 0.0f;
};

// Where robots patrol, where and how high reinforcements appear, and how many robots are kept.
struct SRobotSettings
{
    SRobotArea patrol{700.0f, 700.0f, 775.0f, 750.0f};
    SRobotArea spawn{600.0f, 600.0f, 900.0f, 900.0f};
    float spawnHeight = 100.0f;
    int minimum = 4; // fewer robots than this make a batch more; 0: none are made
    int batch = 3;
};

// A hovering enemy built from "robot.ozm": it pushes itself up when the
// ground is near below, patrols a rectangle of the world, drops a bomb every
// four to four and a half seconds, keeps a number of robots in the world (four
// unless a script says otherwise), and blows up when it touches the terrain.
class CRobot : public CNPC
{
public:
    const char* GetKindName() const override { return "robot"; }
    // How far from the origin an area may reach: far beyond any terrain (a map of the largest
    // size spans 40960 units), close enough that the physics keeps its precision.
    static constexpr float kMaxAreaCoordinate = 1.0e6f;
    // The largest minimum and batch a script may ask for: every thinking robot makes a batch while
    // the robots are fewer than the minimum, all within one frame.
    static constexpr int kMaxMinimum = 64;
    static constexpr int kMaxBatch = 16;

    // The settings every robot follows now; they last until changed or reset.
    static const SRobotSettings& GetSettings() { return s_settings; }
    // Every robot patrols area from now on, and reinforcements appear at random inside it at
    // height spawnHeight. Null when done; otherwise why the numbers cannot be used (a static
    // text), with nothing changed: a minimum above its maximum, a number that is not finite or
    // lies beyond kMaxAreaCoordinate.
    static const char* SetArea(const SRobotArea& area, float spawnHeight);
    // When fewer than minimum robots exist, a thinking robot makes batch more (at most kMaxMinimum
    // and kMaxBatch: larger numbers are cut to those). Null when done, or why not (a negative
    // number), with nothing changed.
    static const char* SetReinforcements(int minimum, int batch);
    // The built-in settings again (the engine starts with them).
    static void ResetSettings() { s_settings = SRobotSettings(); }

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
    static inline SRobotSettings s_settings;
};

// Script functions CreateRobot() and GetClosestRobot(x, y, z): a robot's handle, or nil.
int ScriptCreateRobot(lua_State* L);
int ScriptGetClosestRobot(lua_State* L);
