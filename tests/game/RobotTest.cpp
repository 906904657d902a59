// Robots: lift over the ground, the fall brake, bombs, keeping their number
// up, blowing up on the terrain, and finding the nearest one.

#include "support/ImageWriter.h"
#include "support/LoadingFixture.h"
#include "support/ModelFiles.h"
#include "support/WorldTest.h"

#include "game/Bomb.h"
#include "game/NPC.h"
#include "game/RadialParticleSystem.h"
#include "game/Robot.h"
#include "model/ModelManager.h"
#include "physics/PhysicsSpace.h"

#include <algorithm>
#include <list>

namespace {

using test::Console;

// Runs robots through a small world that SetUp builds from model files, a flat terrain and an
// empty robot count. Robots are created through the script's own call. The force tests then call
// PhysicsStep directly and read what it left on the body, while others advance the game with
// Frame, whose argument is a rising time in milliseconds, and look at the world, the console and
// the script's view. A robot that dies still exists after the frame that kills it and is deleted
// by the next, so its pointer must not be used past that point.
class RobotTest : public test::CWorldTest
{
protected:
    // At 10 units a pixel the 257-pixel map puts ground at height 0 from 0 to 2560 along x and z,
    // which takes in every position used below. The count is checked at the end because it is
    // shared by the whole process: a robot left over from an earlier test would upset the tests
    // that compare it.
    void SetUp() override
    {
        test::CWorldTest::SetUp();
        test::WriteBoxMesh("data/drone.obj", {{"hull", {0, 0, 0}, {1, 0.5f, 1}}});
        test::WriteModelDefinition("data/robot.ozm", "drone.obj",
                                   "<box_body name='hull' mass='30' x='2' y='1' z='2'>"
                                   "<box_geom name='g' subgroup='hull' size_x='2' size_y='1' size_z='2'/></box_body>");
        test::WriteModelDefinition("data/rocket.ozm", "drone.obj", "");
        test::WriteFile("data/flat.tga", test::RawTgaBytes(257, 257, 32, [](int, int) { return 0u; }));
        ASSERT_EQ("true", Eval("LoadTerrainHeightmap('flat.tga')"));
        ASSERT_EQ(0, CRobot::GetCount());
    }

    // Returns a snapshot in the order of the world's object list. The pointers are not owned, and
    // a later Frame may delete what they point to, so tests call this again after each frame they
    // examine.
    template <class T>
    static std::vector<T*> InWorld()
    {
        std::vector<T*> found;
        for (CObject* object : CPhysicsSpace::Get().GetObjects())
            if (auto* t = dynamic_cast<T*>(object))
                found.push_back(t);
        return found;
    }

    // Whether object is on both the think and the step list, as robots and bombs must be.
    static bool ThinksAndSteps(CObject* object)
    {
        const CPhysicsSpace& space = CPhysicsSpace::Get();
        // Exactly one entry passes, so an object listed twice fails just as one that is missing
        // does.
        const auto listed = [object](const std::list<CObject*>& list) {
            return std::count(list.begin(), list.end(), object) == 1;
        };
        return listed(space.GetThinkers()) && listed(space.GetSteppers());
    }

    // Each call overwrites the script's global r, so only the robot made last can be reached from
    // script afterwards. Returns null when the script got no robot.
    CRobot* MakeRobot(const CVector3& at)
    {
        Run("r = CreateRobot()");
        auto* robot = dynamic_cast<CRobot*>(Global("r"));
        if (robot != nullptr)
            robot->SetPosition(at);
        return robot;
    }
};

TEST_F(RobotTest, LiftNearTheGroundAndABrakeWhenFallingFast)
{
    CRobot* robot = MakeRobot({740, 8, 720});
    ASSERT_NE(nullptr, robot);
    // Two forces add up here. Sinking at 6 within reach of the ground gives 9000 of lift plus a
    // brake of 1000 per unit of speed, 15000 in all; at height 20 the 6000 of brake is left alone.
    // Sinking at 1 is too slow to brake.
    const struct
    {
        float height, climb, lift;
    } cases[] = {
        {8, 2, 8400},       // 9000 less 300 per unit of climb
        {8, -1, 9000},      // sinking: no reduction
        {8, -6, 15000},     // and the brake on top
        {11, 0, 0},         // the ray is 10 units long: nothing below
        {20, -6, 6000},     // only the brake
        {8, 30, -0},        // climbing fast: no more lift (9000 - 9000)
    };
    for (const auto& c : cases) {
        robot->SetPosition({740, c.height, 720});
        robot->SetLinearVelocity({0, c.climb, 0});
        // PhysicsStep adds to the force already on the body, and no world step runs here to clear
        // it, so without this reset each case would also read the forces of those before it.
        dBodySetForce(robot->GetBody(), 0, 0, 0);
        robot->PhysicsStep();
        EXPECT_FLOAT_EQ(c.lift, float(dBodyGetForce(robot->GetBody())[1])) << c.height << ", " << c.climb;
    }
}

TEST_F(RobotTest, PatrolTurnsAtTheEdgesOfItsRectangle)
{
    CRobot* robot = MakeRobot({740, 50, 720});
    ASSERT_NE(nullptr, robot);
    // The order of the cases matters, because a robot remembers which way it is going. The middle
    // point (740, 720) comes twice: the first time the push is +500, but after the far corner
    // (780, 760) has turned the robot it is -500, until (690, 690) turns it back.
    const struct
    {
        float x, z;
        float pushX, pushZ;
    } cases[] = {{740, 720, 500, 500}, {780, 760, -500, -500}, {740, 720, -500, -500}, {690, 690, 500, 500}};
    for (const auto& c : cases) {
        robot->SetPosition({c.x, 50, c.z});
        robot->SetLinearVelocity({0, 0, 0});
        dBodySetForce(robot->GetBody(), 0, 0, 0);
        robot->PhysicsStep();
        const dReal* force = dBodyGetForce(robot->GetBody());
        EXPECT_FLOAT_EQ(c.pushX, float(force[0])) << c.x;
        EXPECT_FLOAT_EQ(c.pushZ, float(force[2])) << c.z;
    }
}

TEST_F(RobotTest, ThreeRobotsMakeThreeMoreAndFourMakeNone)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(nullptr, MakeRobot({650.0f + 30 * i, 200, 650}));
    // Three robots become six in a single frame, and at six the next frame adds none. Other tests
    // start with four robots for this reason: their counts then change only by the robots they add
    // or wreck.
    Frame(1000);
    EXPECT_EQ(6, CRobot::GetCount());
    for (CRobot* robot : InWorld<CRobot>()) {
        EXPECT_TRUE(ThinksAndSteps(robot)) << "the script's and the ones robots made alike";
        const CVector3 p = robot->GetPosition();
        EXPECT_GE(p.x, 600.0f);
        EXPECT_LE(p.x, 900.0f);
        EXPECT_GE(p.z, 600.0f);
        EXPECT_LE(p.z, 900.0f);
    }
    Frame(1100);
    EXPECT_EQ(6, CRobot::GetCount()) << "enough robots: no more";
}

TEST_F(RobotTest, ARobotTouchingTheTerrainBlowsUpAndIsSwept)
{
    for (int i = 0; i < 4; ++i)
        MakeRobot({700.0f + 40 * i, 300, 700});
    // The hull is 1 unit high, so with its centre at 0.4 its underside starts 0.1 below the ground
    // and touches at the first sub-step.
    CRobot* robot = MakeRobot({1200, 0.4f, 1200});
    ASSERT_NE(nullptr, robot);
    Frame(1000);
    Frame(1010); // a sub-step: it touches the ground
    EXPECT_TRUE(robot->HasTouchedTerrain());
    const auto console = Console([&] { Frame(1020); });
    EXPECT_TRUE(std::find(console.begin(), console.end(), "boom!") != console.end());
    EXPECT_TRUE(robot->IsDead());
    const auto smoke = InWorld<CRadialParticleSystem>();
    ASSERT_EQ(1u, smoke.size());
    EXPECT_EQ(40u, smoke[0]->GetParticles().size());
    // This frame deletes the dead robot, leaving four of five. From here on the test asks through
    // the script, where GetPosition gives false for an object that is gone.
    Frame(1030);
    EXPECT_EQ(4, CRobot::GetCount());
    EXPECT_EQ("false", Eval("GetPosition(r)"));
}

// Health below 0 wrecks a robot: smoke, and it goes, without the blast or the "boom!" of touching
// the ground. At exactly 0 (truncated damage can leave that too) it stays.
TEST_F(RobotTest, ARobotBelowZeroHealthGoesUpInSmokeQuietlyAndAtZeroStays)
{
    for (int i = 0; i < 4; ++i)
        MakeRobot({700.0f + 40 * i, 300, 700});
    std::uint32_t now = 1000;
    Frame(now);
    // Robots start with 100 health and the result is cut toward zero: 100 - 100.9 is -0.9, which
    // becomes 0 and spares the robot, while 101 leaves -1 and wrecks it.
    const struct
    {
        float damage;
        int health;
        bool wrecked;
    } cases[] = {{100, 0, false}, {100.9f, 0, false}, {101, -1, true}, {250, -150, true}};
    float x = 1000;
    for (const auto& c : cases) {
        // Each case moves 100 units further along x, since robots and neighbours of earlier cases
        // are still about. At height 200 the ground plays no part.
        const CVector3 at(x += 100, 200, 1200);
        CRobot* robot = MakeRobot(at);
        ASSERT_NE(nullptr, robot);
        // Within a blast's reach, which a wreck must not have.
        ASSERT_EQ("", Run("n = CreateNPC('robot.ozm')"));
        auto* neighbour = dynamic_cast<CNPC*>(Global("n"));
        ASSERT_NE(nullptr, neighbour);
        neighbour->SetPosition(at + CVector3(0, 0, 3));
        // Both counts are taken just before the damage and compared as differences, because smoke
        // from an earlier case is still in the world a few frames later.
        const int robots = CRobot::GetCount();
        const std::size_t smokes = InWorld<CRadialParticleSystem>().size();

        robot->ApplyDamage(c.damage);
        ASSERT_EQ(c.health, robot->GetHealth()) << c.damage;
        const auto console = Console([&] { Frame(now += 10); });
        EXPECT_EQ(0, std::count(console.begin(), console.end(), "boom!")) << c.damage;
        EXPECT_EQ(c.wrecked, robot->IsDead()) << c.damage;
        const auto smoke = InWorld<CRadialParticleSystem>();
        ASSERT_EQ(smokes + (c.wrecked ? 1 : 0), smoke.size()) << c.damage;
        if (c.wrecked) {
            EXPECT_EQ(40u, smoke.back()->GetParticles().size());
            EXPECT_EQ(at, smoke.back()->GetParticles().front().position);
        }
        EXPECT_EQ(100, neighbour->GetHealth()) << c.damage;
        // The neighbour stands 3 units away along z, so a blast would show in that component;
        // falling changes only y.
        EXPECT_EQ(0.0f, neighbour->GetLinearVelocity().z) << c.damage << ": not pushed";

        Frame(now += 10);
        EXPECT_EQ(robots - (c.wrecked ? 1 : 0), CRobot::GetCount()) << c.damage;
        EXPECT_EQ(c.wrecked ? "false" : "true", Eval("GetPosition(r) ~= false")) << c.damage << ": swept";
    }
}

TEST_F(RobotTest, BombsFallEveryFourSeconds)
{
    for (int i = 0; i < 4; ++i)
        MakeRobot({700.0f + 40 * i, 300, 700});
    Frame(3000);
    EXPECT_TRUE(InWorld<CBomb>().empty()) << "not before the clock passes 4000";
    Frame(4001);
    const auto bombs = InWorld<CBomb>();
    ASSERT_EQ(4u, bombs.size());
    EXPECT_NEAR(298.0f, bombs[0]->GetPosition().y, 0.5f) << "two units below its robot";
    // A bomb off the step list would never check for its hit: it would come to rest and stay.
    for (CBomb* bomb : bombs)
        EXPECT_TRUE(ThinksAndSteps(bomb));
    // Only 99 ms have passed since the bombs fell, so no robot is due to drop another.
    Frame(4100);
    EXPECT_EQ(4u, InWorld<CBomb>().size()) << "one bomb each per four seconds";
}

TEST_F(RobotTest, ABombThatCannotBeMadeIsReportedOncePerFrame)
{
    // Models stay loaded for the life of the process: only a process that has not loaded
    // "rocket.ozm" yet can show it failing.
    if (CModelManager::Get().FindResource("rocket.ozm") != nullptr)
        GTEST_SKIP() << "rocket.ozm was loaded earlier in this process";
    test::WriteModelDefinition("data/rocket.ozm", "missing.obj", "");
    for (int i = 0; i < 4; ++i)
        MakeRobot({700.0f + 40 * i, 300, 700});
    // The times lie 4599 ms apart, so all four robots are due to bomb in both frames, yet each
    // frame logs one warning and one failed load. With four robots alive none is being replaced,
    // so the warning can only come from a bomb.
    for (std::uint32_t t : {4001u, 8600u}) {
        const auto console = Console([&] { EXPECT_EQ(0, Frame(t)); });
        EXPECT_EQ(1, std::count(console.begin(), console.end(),
                                "WARNING: A robot could not make something: Unable to create model!"))
            << t;
        EXPECT_EQ(1, std::count(console.begin(), console.end(), "ERROR: Unable to load model!")) << "tried once";
    }
    EXPECT_TRUE(InWorld<CBomb>().empty());
    EXPECT_EQ(4, CRobot::GetCount());
}

TEST_F(RobotTest, TheClosestRobotIgnoresCharactersPropsAndTheFarAway)
{
    CRobot* near = MakeRobot({500, 100, 500});
    CRobot* farther = MakeRobot({520, 100, 500});
    MakeRobot({555, 100, 500});
    ASSERT_EQ("", Run("n = CreateNPC('robot.ozm') SetPosition(n, 506, 100, 500)\n"
                      "prop = CreateDooDad('robot.ozm') SetPosition(prop, 505, 100, 501)"));
    ASSERT_NE(nullptr, Global("n"));
    // The character is 1 unit from this point and so is the prop, both nearer than the robot at 5.
    // From x = 512 the robots are 12 and 8 away, so the second one wins.
    ASSERT_EQ("", Run("found = GetClosestRobot(505, 100, 500)"));
    EXPECT_EQ(near, Global("found")) << "characters and props do not count";
    ASSERT_EQ("", Run("found = GetClosestRobot(512, 100, 500)"));
    EXPECT_EQ(farther, Global("found"));
    EXPECT_EQ("nil", Eval("GetClosestRobot(605, 100, 500)")) << "its hull touches, its centre is 50 away";
    EXPECT_EQ("nil", Eval("GetClosestRobot(2000, 100, 2000)"));
    // 0/0 is NaN, which must find nothing rather than some arbitrary robot.
    EXPECT_EQ("nil", Eval("GetClosestRobot(0/0, 100, 500)"));
    EXPECT_NE("", Run("GetClosestRobot(1, 2)"));
    EXPECT_NE("", Run("CreateRobot(1)"));
}

TEST_F(RobotTest, NoRobotWithoutABody)
{
    if (CModelManager::Get().FindResource("robot.ozm") != nullptr)
        GTEST_SKIP() << "robot.ozm was loaded earlier in this process";
    // Replaces the model SetUp wrote with one that has no body. The robot that fails to be made
    // must not stay in the count.
    test::WriteModelDefinition("data/robot.ozm", "drone.obj", "");
    const auto console = Console([&] { EXPECT_EQ("nil", Eval("CreateRobot()")); });
    EXPECT_TRUE(std::find(console.begin(), console.end(), "Must have at least 1 body!") != console.end());
    EXPECT_EQ(0, CRobot::GetCount());
}

} // namespace
