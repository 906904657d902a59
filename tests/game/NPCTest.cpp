// Characters: the MD3 rig and its wheel, characters assembled from a model
// definition with their joints, turning and looking, damage, weapons, and the
// script functions that refuse what is not a character.

#include "support/CharacterFiles.h"
#include "support/ImageWriter.h"
#include "support/LoadingFixture.h"
#include "support/ModelFiles.h"
#include "support/ResidentMemory.h"
#include "support/WorldTest.h"

#include "game/NPC.h"
#include "game/Weapon.h"
#include "physics/Body.h"
#include "physics/Geometry.h"
#include "physics/OdeMemory.h"
#include "physics/PhysicsSpace.h"
#include "physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

namespace {

using test::Console;

// Two bodies (the second in name order is the root), a hinge, a hinge-2, a motor and a joint naming a
// body the model does not have.
const char* const kWalker =
    "<box_body name='a_leg' mass='5' x='1' y='1' z='1'>"
    "<box_geom name='g1' subgroup='body' size_x='1' size_y='1' size_z='1'/><position x='0' y='1' z='0'/></box_body>"
    "<box_body name='b_torso' mass='10' x='1' y='2' z='1' root='1'>"
    "<sphere_geom name='g2' subgroup='body' radius='0.5'/><position x='0' y='3' z='0'/></box_body>"
    "<hinge name='knee' body1='a_leg' body2='b_torso'><anchor x='0' y='2' z='0'/>"
    "<axis num='0' x='0' y='0' z='1'/><stop axis='0' histop='0.5' lostop='-0.25'/></hinge>"
    "<hinge2 name='ankle' body1='a_leg' body2='b_torso'><anchor x='0' y='2' z='0'/>"
    "<axis num='0' x='0' y='1' z='0'/><axis num='1' x='1' y='0' z='0'/></hinge2>"
    "<amotor name='stiff' body1='a_leg' body2='b_torso'><axis num='0' x='0' y='1' z='0'/>"
    "<axis num='1' x='1' y='0' z='0'/><stop axis='0' histop='0' lostop='0'/></amotor>"
    "<hinge name='lost' body1='a_leg' body2='nobody'/>";

// Runs characters through the script functions and the C++ class side by side, and reads the
// results from the ODE bodies, joints and geometries underneath. Models are written and loaded
// first, because CreateNPC takes only loaded ones; Make then creates a character under a script
// global and returns it as a C++ object. From there tests give commands, deal damage or advance
// the world, either through whole frames or by calling Think, PhysicsStep or Advance directly when
// a single stage is of interest. Characters live in the shared physics space, so tests that make
// several in one place remove each before the next.
class NPCTest : public test::CWorldTest
{
protected:
    void SetUp() override
    {
        test::CWorldTest::SetUp();
        test::WriteBoxMesh("data/parts.obj", {{"body", {0, 0, 0}, {0.5f, 0.5f, 0.5f}}});
        test::WriteModelDefinition("data/walker.ozm", "parts.obj", kWalker);
        // The soldier's animations have four frames at 10 a second, so the death takes 400 ms; the
        // test of an unseen death counts on that.
        test::WritePlayerCharacter("soldier", md3::StandardAnimations(4, 10), 4);
        ASSERT_EQ("", Run("LoadModel('soldier.oz3') LoadModel('walker.ozm')"));
    }

    CNPC* Make(const std::string& global, const std::string& model, std::vector<std::string>* console = nullptr)
    {
        // A refused model makes CreateNPC return nil without a script error, so this check passes
        // and Make returns null. Tests of refusals rely on that.
        const auto printed = Console([&] { EXPECT_EQ("", Run(global + " = CreateNPC('" + model + "')")); });
        if (console)
            *console = printed;
        // The console vector is replaced, not added to, so a second Make with the same vector
        // leaves only its own lines there.
        return dynamic_cast<CNPC*>(Global(global));
    }

    static bool Listed(const std::list<CObject*>& list, CObject* object)
    {
        return std::find(list.begin(), list.end(), object) != list.end();
    }
};

// Allows 1e-4 on each axis, since directions that went through rotations are rarely exact. It
// reports without stopping the test.
void ExpectNear(const CVector3& expected, const CVector3& actual, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-4) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-4) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-4) << what;
}

TEST_F(NPCTest, AnMD3CharacterStandsOnItsRigAndRunsAtOnce)
{
    CNPC* npc = Make("n", "soldier.oz3");
    ASSERT_NE(nullptr, npc);
    EXPECT_TRUE(npc->IsMD3());
    EXPECT_EQ(NPC_RUN, npc->GetState());
    EXPECT_EQ(100, npc->GetHealth());
    EXPECT_EQ(11, npc->GetUpperAnimation());
    EXPECT_EQ(15, npc->GetLowerAnimation());
    const CPhysicsSpace& space = CPhysicsSpace::Get();
    EXPECT_TRUE(Listed(space.GetObjects(), npc));
    EXPECT_TRUE(Listed(space.GetThinkers(), npc));
    // Unlike a prop, a character is also a thinker and a stepper: it acts in each frame and again
    // in the physics steps.
    EXPECT_TRUE(Listed(space.GetSteppers(), npc));

    ASSERT_TRUE(dGeomIsSpace(npc->GetGeom()));
    EXPECT_EQ(2, dSpaceGetNumGeoms(reinterpret_cast<dSpaceID>(npc->GetGeom())));
    EXPECT_TRUE(npc->m_wantsContactFeedback);
    ASSERT_NE(nullptr, npc->GetDriveJoint());
    // The drive is the motor of a universal joint: dParamVel is the speed it aims for and
    // dParamFMax the most torque it may use to get there. With a maximum of 0 ODE would leave the
    // motor off.
    EXPECT_EQ(dJointTypeUniversal, dJointGetType(npc->GetDriveJoint()));

    ASSERT_EQ("true", Eval("SetPosition(n, 500, 50, 500)"));
    // The foot's centre hangs 0.5 below the character's position: 50 - 0.5 = 49.5.
    EXPECT_EQ(CVector3(500, 49.5f, 500), GetBodyPosition(npc->GetFootBody()));
    // Called directly, so the motor's settings can be read without advancing the world.
    npc->PhysicsStep();
    EXPECT_FLOAT_EQ(12.0f, float(dJointGetUniversalParam(npc->GetDriveJoint(), dParamVel)));
    EXPECT_FLOAT_EQ(800.0f, float(dJointGetUniversalParam(npc->GetDriveJoint(), dParamFMax)));

    // Each command with the state, motor speed and legs animation it must give. Running forward
    // comes last, so it is reached from another state and not just from creation.
    const struct
    {
        void (CNPC::*command)();
        int state;
        float speed;
        int legs;
    } commands[] = {{&CNPC::StopMoving, NPC_IDLE, 0, 22}, {&CNPC::MoveBackward, NPC_BACKWARD, -3, 16},
                    {&CNPC::MoveForward, NPC_RUN, 12, 15}};
    for (const auto& c : commands) {
        (npc->*c.command)();
        // The motor is read only after a physics step, which brings its speed in line with the
        // state.
        npc->PhysicsStep();
        EXPECT_EQ(c.state, npc->GetState());
        EXPECT_EQ(c.legs, npc->GetLowerAnimation());
        EXPECT_FLOAT_EQ(c.speed, float(dJointGetUniversalParam(npc->GetDriveJoint(), dParamVel)));
    }
}

TEST_F(NPCTest, DamageIsTruncatedAndDeathStartsAtZero)
{
    CNPC* npc = Make("n", "soldier.oz3");
    ASSERT_NE(nullptr, npc);
    npc->ApplyDamage(30.7f);
    // 100 - 30.7 = 69.3, cut to 69. The fraction is dropped from the remaining health: cutting the
    // damage to 30 would have left 70.
    EXPECT_EQ(69, npc->GetHealth());
    npc->ApplyDamage(-1.0f);
    EXPECT_EQ(70, npc->GetHealth()) << "negative damage heals a character";
    // Converting NaN or an infinity to an integer is undefined in C++, so such damage has to be
    // turned away before it reaches the health.
    for (float odd : {NAN, INFINITY, -INFINITY})
        npc->ApplyDamage(odd);
    EXPECT_EQ(70, npc->GetHealth()) << "numbers that are not numbers change nothing";
    EXPECT_EQ(NPC_RUN, npc->GetState());
    // Brings the health from 70 to exactly 0, the edge at which dying must already begin.
    npc->ApplyDamage(70.0f);
    EXPECT_EQ(NPC_DYING, npc->GetState());
    EXPECT_EQ(0, npc->GetUpperAnimation());
    EXPECT_EQ(0, npc->GetLowerAnimation());
    // Far more than an int can hold. The health has to stay negative and not wrap round to a
    // positive number, which would bring the character back to life.
    npc->ApplyDamage(1e30f);
    EXPECT_EQ(NPC_DYING, npc->GetState());
    EXPECT_LT(npc->GetHealth(), 0);
}

TEST_F(NPCTest, SetForwardEndsFacingEachCompassDirection)
{
    CNPC* npc = Make("n", "soldier.oz3");
    ASSERT_NE(nullptr, npc);
    // Quarter turns one way round the compass, then a half turn from +z to -z. The half turn is
    // the awkward one: the cross product of opposite directions is zero and gives no axis to turn
    // about.
    const CVector3 directions[] = {{0, 0, 1}, {-1, 0, 0}, {0, 0, -1}, {1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const CVector3& d : directions) {
        // The height of 5 must be ignored and the rest brought to unit length: (0, 5, 1) gives a
        // look of (0, 0, 1).
        ASSERT_EQ("true", Eval("SetForward(n, " + std::to_string(d.x) + ", 5, " + std::to_string(d.z) + ")"));
        ExpectNear(d, npc->GetLook(), "look");
        ExpectNear(d, npc->GetForward(), "forward");
    }
    const CVector3 before = npc->GetLook();
    // Without its height this direction has length 0 and cannot be normalised, so the old look
    // must stay.
    Run("SetForward(n, 0, 1, 0)");
    ExpectNear(before, npc->GetLook(), "straight up has no horizontal direction");
}

TEST_F(NPCTest, PitchIsClampedAfterEachCallAndYawTurnsBodyAndLook)
{
    CNPC* npc = Make("n", "soldier.oz3");
    ASSERT_NE(nullptr, npc);
    EXPECT_EQ(CVector3(0, 0, 0), npc->GetUp()) << "no up before the first pitch";
    npc->Pitch(0.8f);
    npc->Pitch(0.8f);
    // 0.8 + 0.8 = 1.6 is held at 1.0, the limit for looking down.
    EXPECT_FLOAT_EQ(1.0f, npc->GetPitch());
    EXPECT_EQ(CVector3(0, 1, 0), npc->GetUp());
    ExpectNear(CVector3(std::cos(1.0f), -std::sin(1.0f), 0), npc->GetLook(), "a positive pitch looks down");
    npc->Pitch(-3.0f);
    // Counted from the clamped 1.0: 1.0 - 3.0 = -2.0, held at -1.4. The limit for looking up is
    // wider than the one for looking down.
    EXPECT_FLOAT_EQ(-1.4f, npc->GetPitch());

    npc->Pitch(1.4f); // level again
    npc->Yaw(float(M_PI) / 2);
    // With the pitch back at 0 the look starts along +x, and a positive quarter turn about y
    // carries +x to -z.
    ExpectNear(CVector3(0, 0, -1), npc->GetLook(), "a quarter turn about +y");
    ExpectNear(CVector3(0, 0, -1), GetBodyForward(npc->GetBody()), "the body turns too");
    ExpectNear(CVector3(0, 0, -1), GetBodyForward(npc->GetFootBody()), "and the foot");
}

TEST_F(NPCTest, ACharacterFromADefinitionGetsItsBodiesGeometriesAndJoints)
{
    std::vector<std::string> console;
    CNPC* npc = Make("w", "walker.ozm", &console);
    ASSERT_NE(nullptr, npc);
    EXPECT_FALSE(npc->IsMD3());
    ASSERT_EQ(2u, npc->GetBodies().size());
    EXPECT_EQ(npc->GetBodies().at("b_torso"), npc->GetBody()) << "the body marked root";
    // Printed twice for one character: the first body in name order is taken as root for a start,
    // then the one marked root replaces it. A model without a mark thus still has a root.
    EXPECT_EQ(2, std::count_if(console.begin(), console.end(),
                               [](const std::string& l) { return l.rfind("Root set to ", 0) == 0; }));
    std::string text;
    for (const std::string& line : console)
        text += line + "\n";
    EXPECT_TRUE(test::InOrder(text, {"Root set to a_leg", "Root set to b_torso"}));
    EXPECT_TRUE(std::find(console.begin(), console.end(), "Unable to find nobody") != console.end());
    // A character's position is that of its root body, here b_torso at height 3.
    EXPECT_EQ(CVector3(0, 3, 0), npc->GetPosition());
    ASSERT_TRUE(dGeomIsSpace(npc->GetGeom())) << "two geometries share a space";
    EXPECT_EQ(npc, GetGeomInfo(npc->GetGeom())->owner);

    EXPECT_EQ("true", Eval("SetPosition(w, 10, 20, 30)"));
    // The root goes from (0, 3, 0) to (10, 20, 30), a shift of (10, 17, 30). The leg at height 1
    // gets the same shift and ends at 18.
    EXPECT_EQ(CVector3(10, 18, 30), GetBodyPosition(npc->GetBodies().at("a_leg"))) << "bodies move together";

    ASSERT_EQ("", Run("knee = GetNPCJoint(w, 'knee') ankle = GetNPCJoint(w, 'ankle') stiff = GetNPCJoint(w, 'stiff')"));
    EXPECT_EQ("true", Eval("SetHingeMotorVelocity(knee, 1)"));
    // The script functions compare the joint's type before acting, because ODE's hinge functions
    // may only be used on hinges.
    EXPECT_EQ("false", Eval("SetHingeMotorVelocity(ankle, 1)")) << "a hinge-2 is not a hinge";
    EXPECT_EQ("true", Eval("AddHinge2Torques(ankle, 1, 2)"));
    // A joint that lacks one of its bodies is left out, while the rest of the character is still
    // made.
    EXPECT_EQ("nil", Eval("GetNPCJoint(w, 'lost')")) << "its body was not found";
    EXPECT_EQ("nil", Eval("GetNPCJoint(w, 'none')"));
    EXPECT_EQ("nil", Eval("GetNPCJoint(nil, 'knee')"));

    dJointID knee = npc->FindJoint("knee");
    EXPECT_FLOAT_EQ(0.5f, float(dJointGetHingeParam(knee, dParamHiStop)));
    EXPECT_FLOAT_EQ(-0.25f, float(dJointGetHingeParam(knee, dParamLoStop)));
    dVector3 axis;
    dJointGetHingeAxis(knee, axis);
    // ODE gives the axis in world coordinates. The character was moved but not turned, so it is
    // still the z axis of the definition.
    EXPECT_NEAR(1.0, axis[2], 1e-6);
    // The motor uses the two axes its definition gives, and its stops hold.
    dJointID stiff = npc->FindJoint("stiff");
    EXPECT_EQ(2, dJointGetAMotorNumAxes(stiff));
    EXPECT_FLOAT_EQ(0.0f, float(dJointGetAMotorParam(stiff, dParamHiStop)));
}

TEST_F(NPCTest, AMotorsLockWhatTheirStopsLock)
{
    // Two bodies side by side; the motor's one axis (y) with both stops at 0: they cannot twist about y.
    test::WriteModelDefinition(
        "data/pair.ozm", "parts.obj",
        "<box_body name='a' mass='1' x='1' y='1' z='1'><box_geom name='g' subgroup='body' size_x='1' size_y='1' "
        "size_z='1'/></box_body><box_body name='b' mass='1' x='1' y='1' z='1'><position x='2' y='0' z='0'/>"
        "</box_body><amotor name='m' body1='a' body2='b'><axis num='0' x='0' y='1' z='0'/>"
        "<stop axis='0' histop='0' lostop='0'/></amotor>");
    ASSERT_EQ("", Run("LoadModel('pair.ozm')"));
    CNPC* npc = Make("p", "pair.ozm");
    ASSERT_NE(nullptr, npc);
    EXPECT_EQ(1, dJointGetAMotorNumAxes(npc->FindJoint("m")));
    // High above everything, so no contact disturbs the pair; they fall together, which does not
    // affect their spin.
    Run("SetPosition(p, 1000, 2000, 1000)");
    dBodyID a = npc->GetBodies().at("a");
    dBodyID b = npc->GetBodies().at("b");
    // Only body a is set spinning. If the stops did not lock the axis, b would stay still and the
    // two speeds would differ.
    dBodySetAngularVel(a, 0, 5, 0);
    for (int i = 0; i < 20; ++i)
        CPhysicsWorld::Get().Advance(CPhysicsWorld::kSubStep);
    // Compares the two speeds with each other and not with a fixed number, as the shared speed
    // depends on how the spin divides between the bodies.
    EXPECT_NEAR(dBodyGetAngularVel(a)[1], dBodyGetAngularVel(b)[1], 1e-3) << "they turn together";
}

// Body a's turn about +y relative to body b, from their quaternions (both turn only about y).
double TurnAboutY(dBodyID a, dBodyID b)
{
    // ODE stores quaternions as w, x, y, z, so for a turn about y alone the angle is 2 *
    // atan2(q[2], q[0]). A quarter turn has 0.7071 in both places and gives pi/2.
    const dReal* qa = dBodyGetQuaternion(a);
    const dReal* qb = dBodyGetQuaternion(b);
    double turn = 2 * std::atan2(qa[2], qa[0]) - 2 * std::atan2(qb[2], qb[0]);
    // A quaternion and its negative describe the same turn, so the difference may be off by full
    // turns. The remainder brings it into -pi to pi: 2 pi - 0.1 becomes -0.1.
    return std::remainder(turn, 2 * M_PI);
}

TEST_F(NPCTest, AMotorStopsHoldTheTurnInsideTheirRangeWhicheverWayItIsPushed)
{
    // The same limits twice: as text for the model definition and as numbers for the checks.
    struct SRange
    {
        const char* lo;
        const char* hi;
        double low, high;
    };
    // Locked, free around the starting turn of 0, and a range that leaves 0 out, so that its stops
    // must first drive the bodies into it.
    const SRange ranges[] = {{"0", "0", 0, 0}, {"-0.5", "0.5", -0.5, 0.5}, {"0.2", "0.5", 0.2, 0.5}};
    int made = 0;
    for (const SRange& range : ranges) {
        // A name per range, so that no range is tested on the model of the one before.
        const std::string name = "pair" + std::to_string(made++) + ".ozm";
        test::WriteModelDefinition(
            "data/" + name, "parts.obj",
            std::string("<box_body name='a' mass='1' x='1' y='1' z='1'><box_geom name='g' subgroup='body' "
                        "size_x='1' size_y='1' size_z='1'/></box_body><box_body name='b' mass='1' x='1' y='1' "
                        "z='1'><position x='2' y='0' z='0'/></box_body><amotor name='m' body1='a' body2='b'>"
                        "<axis num='0' x='0' y='1' z='0'/><stop axis='0' histop='") +
                range.hi + "' lostop='" + range.lo + "'/></amotor>");
        ASSERT_EQ("", Run("LoadModel('" + name + "')"));
        for (const double push : {5.0, -5.0}) {
            const std::string where = std::string(range.lo) + " .. " + range.hi + ", pushed " + std::to_string(push);
            CNPC* npc = Make("p", name);
            ASSERT_NE(nullptr, npc);
            Run("SetPosition(p, 1000, 2000, 1000)");
            dBodyID a = npc->GetBodies().at("a");
            dBodyID b = npc->GetBodies().at("b");
            // Outside the -pi to pi that TurnAboutY returns, so the first sample replaces both.
            double lowest = 10, highest = -10;
            for (int i = 0; i < 300; ++i) {
                // Equal and opposite torques turn the bodies against each other without spinning
                // the pair as a whole. ODE clears torques after each step, so they are added again
                // every time.
                dBodyAddTorque(a, 0, push, 0);
                dBodyAddTorque(b, 0, -push, 0);
                CPhysicsWorld::Get().Advance(CPhysicsWorld::kSubStep);
                if (i >= 100) { // a range away from 0 takes the first steps to reach
                    lowest = std::min(lowest, TurnAboutY(a, b));
                    highest = std::max(highest, TurnAboutY(a, b));
                }
            }
            // ODE's stops give a little under load, hence the slack of 0.05 rad.
            EXPECT_GT(lowest, range.low - 0.05) << where;
            EXPECT_LT(highest, range.high + 0.05) << where;
            // Pushed one way, the turn rests on that way's stop.
            EXPECT_NEAR(push > 0 ? range.high : range.low, TurnAboutY(a, b), 0.05) << where;
            // The next pair is put at the same point, so this one has to be gone from the world
            // first.
            npc->Kill();
            CPhysicsSpace::Get().DeleteDeadObjects();
        }
    }
}

TEST_F(NPCTest, OneGeometryIsItsOwnAndTheAimLastsUntilTheNextThink)
{
    test::WriteModelDefinition("data/post.ozm", "parts.obj",
                               "<sphere_body name='only' mass='2' radius='1'><sphere_geom name='g' subgroup='body' "
                               "radius='1'/></sphere_body>");
    ASSERT_EQ("", Run("LoadModel('post.ozm')"));
    CNPC* npc = Make("p", "post.ozm");
    ASSERT_NE(nullptr, npc);
    EXPECT_EQ(dSphereClass, dGeomGetClass(npc->GetGeom()));

    // An aim set by script stands apart from the look and may point elsewhere until Think resets
    // it.
    EXPECT_EQ("true", Eval("SetNPCWeaponForward(p, 0, 0, 1)"));
    EXPECT_EQ(CVector3(0, 0, 1), npc->GetAimDirection());
    // Counts the thoughts through a script entity attached to the character, which shows that
    // Think also raises OnThink.
    Run("thoughts = 0 function Thought(e) thoughts = thoughts + 1 end\n"
        "e = CreateScriptableEntity() AttachScriptableEntityToTarget(e, p)\n"
        "SetScriptableEntityEventFunction(e, 'OnThink', 'Thought')");
    npc->Think();
    EXPECT_EQ(CVector3(1, 0, 0), npc->GetAimDirection()) << "back to the look";
    EXPECT_EQ("1", Eval("thoughts"));
    // Leaves the health at -100. Neither the command below nor the state it sets restores any of
    // it.
    npc->ApplyDamage(200);
    npc->MoveForward(); // commands still change the state of a dying character
    EXPECT_EQ(NPC_RUN, npc->GetState());
    // Dying follows from the health being at or below 0 after a hit, not from the moment it
    // crosses 0; otherwise this hit would leave the character running.
    npc->ApplyDamage(1);
    EXPECT_EQ(NPC_DYING, npc->GetState()) << "further damage starts dying again";
}

TEST_F(NPCTest, AnMD3CharacterNeverCheersForItsGround)
{
    // The same value in every pixel gives level ground.
    test::WriteFile("data/flat.tga", test::RawTgaBytes(17, 17, 32, [](int, int) { return 0u; }));
    ASSERT_EQ("true", Eval("LoadTerrainHeightmap('flat.tga')"));
    CNPC* npc = Make("n", "soldier.oz3");
    ASSERT_NE(nullptr, npc);
    // Puts the foot's centre at 1.1 - 0.5 = 0.6, just above the ground.
    Run("SetPosition(n, 5, 1.1, 5)");
    const auto console = Console([&] {
        for (std::uint32_t t = 1000; t <= 2000; t += 100)
            Frame(t);
    });
    EXPECT_TRUE(std::find(console.begin(), console.end(), "WOOT!") == console.end());
}

TEST_F(NPCTest, AnMD3CharacterSetDownAtGroundHeightStepsSoundlyInFlatMemory)
{
    // Flat ground at height 0: a point inside a triangle, one on the diagonal between two, a grid point.
    test::WriteFile("data/flat.tga", test::RawTgaBytes(17, 17, 32, [](int, int) { return 0u; }));
    ASSERT_EQ("true", Eval("LoadTerrainHeightmap('flat.tga')"));
    // One entry for each kind of spot named above, in the same order, all at height 0 so that the
    // foot begins below the surface.
    const char* const places[] = {"SetPosition(n, 3, 0, 2)", "SetPosition(n, 5, 0, 5)", "SetPosition(n, 10, 0, 10)"};
    std::uint32_t t = 1000;
    for (const char* place : places) {
        CNPC* npc = Make("n", "soldier.oz3");
        ASSERT_NE(nullptr, npc);
        Run(place);
        // Keeps the character on its chosen spot, since a new one runs at once.
        npc->StopMoving();
        long long odeBytes = 0;
        long residentKB = 0;
        Console([&] {
            // 10000 frames of 16 ms are 160 seconds of simulation. The clock t carries on from
            // place to place, so time never goes backwards.
            for (int frame = 1; frame <= 10000; ++frame, t += 16) {
                Frame(t);
                // Measured only after 1000 frames, when what is allocated once at the start is
                // already there; growth after that would repeat with each frame.
                if (frame == 1000) {
                    odeBytes = ode_memory::LiveBytes();
                    residentKB = test::ResidentKB();
                }
            }
        });
        // The world counts steps that failed and bodies it had to put back. Both must stay 0, or
        // the character survived only by being rescued.
        EXPECT_EQ(0, CPhysicsWorld::Get().GetFailedSteps()) << place;
        EXPECT_EQ(0, CPhysicsWorld::Get().GetBodiesPutBack()) << place;
        // ODE's own bytes must match exactly; the resident size of the whole process varies for
        // other reasons, so it is allowed 1 MB.
        EXPECT_EQ(odeBytes, ode_memory::LiveBytes()) << place;
        if (test::ResidentSizeIsMeaningful()) {
            EXPECT_LT(test::ResidentKB() - residentKB, 1024) << place;
        }
        // Its foot set inside the ground, it sinks through, as it does from lower down.
        EXPECT_TRUE(npc->GetPosition().IsFinite()) << place;
        // The frame after Kill removes the character, so that it does not stand in the way at the
        // next place.
        npc->Kill();
        Frame(t);
    }
}

TEST_F(NPCTest, ACharacterKilledWhereNobodyLooksStillDies)
{
    // No camera: nothing is drawn, and the death goes on all the same.
    CNPC* npc = Make("n", "soldier.oz3");
    ASSERT_NE(nullptr, npc);
    Run("SetPosition(n, 0, 500, 0) thoughts = 0 function Thought(e) thoughts = thoughts + 1 end\n"
        "e = CreateScriptableEntity() AttachScriptableEntityToTarget(e, n)\n"
        "SetScriptableEntityEventFunction(e, 'OnThink', 'Thought')");
    // Sets the starting time, so the first frame after the damage is 100 ms later.
    Frame(1000);
    npc->ApplyDamage(100);
    ASSERT_EQ(NPC_DYING, npc->GetState());
    // The death: four frames at 10 a second.
    std::uint32_t t = 1000;
    // Four frames of 100 ms are enough for the death. The bound of 10 makes a death that never
    // ends fail the check below, where an open loop would hang.
    for (int i = 0; i < 10 && npc->GetState() == NPC_DYING; ++i)
        Frame(t += 100);
    EXPECT_EQ(NPC_DEAD, npc->GetState());
    // Taken once the character is dead, so thoughts during its dying do not count against it.
    const std::string thoughts = Eval("thoughts");
    for (int i = 0; i < 5; ++i)
        Frame(t += 100);
    EXPECT_EQ(thoughts, Eval("thoughts")) << "a dead character no longer thinks";
    // A dead character's drive aims for speed 0; left at the running speed of 12, the body would
    // go on rolling.
    EXPECT_EQ(0.0, dJointGetUniversalParam(npc->GetDriveJoint(), dParamVel)) << "nor runs";
}

TEST_F(NPCTest, WeaponsAreHeldFiredAndLetGo)
{
    CNPC* npc = Make("n", "soldier.oz3");
    ASSERT_NE(nullptr, npc);
    // The test writes no none.tga, so a weapon has to come into being without its crosshair image.
    ASSERT_EQ("", Run("fired = 0 function Fired(e) fired = fired + 1 end\n"
                      "gun = CreateRangedWeapon('walker.ozm', 'gun', 'none.tga')\n"
                      "other = CreateRangedWeapon('walker.ozm', 'other', 'none.tga')\n"
                      "e = CreateScriptableEntity() AttachScriptableEntityToTarget(e, gun)\n"
                      "SetScriptableEntityEventFunction(e, 'OnFire', 'Fired')"));
    auto* gun = dynamic_cast<CWeapon*>(Global("gun"));
    auto* other = dynamic_cast<CWeapon*>(Global("other"));
    EXPECT_EQ("true", Eval("SetNPCCurrentWeapon(n, gun)"));
    EXPECT_EQ(gun, npc->GetWeapon());
    // The link goes both ways: the character knows its weapon and the weapon its holder. Each
    // change below must update both ends.
    EXPECT_EQ(npc, gun->GetHolder());
    Run("SetForward(n, 0, 0, 1)");
    // x and z are rounded because the turn may leave values such as 0.9999999; the height is
    // compared as it is and must be exactly 0.
    EXPECT_EQ("0 0 1", Eval("(function(v) return math.floor(v[1] + 0.5) .. ' ' .. v[2] .. ' ' .. "
                            "math.floor(v[3] + 0.5) end)(GetWeaponForward(gun))"));

    SetClock(5000);
    const auto console = Console([&] { EXPECT_EQ("true", Eval("FireWeapon(n)")); });
    // Has to stop the test on failure, since the next line reads the first entry.
    ASSERT_EQ(1u, console.size());
    // rfind with position 0 finds the text only at the very start; the numbers after it are left
    // open.
    EXPECT_EQ(0u, console[0].rfind("Firing! forward = (", 0)) << console[0];
    EXPECT_EQ("1", Eval("fired"));

    EXPECT_EQ("true", Eval("SetNPCCurrentWeapon(n, other)"));
    EXPECT_EQ(nullptr, gun->GetHolder()) << "the old weapon is let go";
    EXPECT_EQ(npc, other->GetHolder());
    EXPECT_EQ("true", Eval("SetNPCCurrentWeapon(n, nil)"));
    EXPECT_EQ(nullptr, other->GetHolder());
    EXPECT_EQ(nullptr, npc->GetWeapon());

    // Handles of other kinds are refused, and change nothing.
    ASSERT_EQ("", Run("prop = CreateDooDad('walker.ozm') SetNPCCurrentWeapon(n, gun)"));
    // In script 0/0 is NaN and 1/0 is infinity. Props, weapons, entities and nil must give false
    // and not a script error.
    for (const char* call : {"SetNPCCurrentWeapon(n, prop)", "SetNPCCurrentWeapon(prop, gun)",
                             "SetNPCCurrentWeapon(gun, gun)", "SetNPCCurrentWeapon(n, e)", "FireWeapon(prop)",
                             "FireWeapon(gun)", "FireWeapon(nil)", "SetNPCWeaponForward(prop, 1, 0, 0)",
                             "SetNPCWeaponForward(n, 0/0, 0, 0)", "SetNPCWeaponForward(n, 1/0, 0, 0)"})
        EXPECT_EQ("false", Eval(call)) << call;
    // Checked after the whole list, so a refused call that had still dropped or swapped the weapon
    // would show up here.
    EXPECT_EQ(gun, npc->GetWeapon());

    // A character deleted with its weapon in hand leaves the weapon free.
    npc->Kill();
    // The character is deleted during this frame and must clear the weapon's holder on the way, or
    // the gun would point at freed memory.
    Frame(6000);
    EXPECT_EQ(nullptr, gun->GetHolder());
    // The global n still names the deleted character, so the call has to notice that and answer
    // false.
    EXPECT_EQ("false", Eval("FireWeapon(n)"));
}

TEST_F(NPCTest, WhatCannotBeACharacterIsRefused)
{
    // Its geometry belongs directly to the model. That would do for a prop, but a character needs
    // a body.
    test::WriteModelDefinition("data/ghost.ozm", "parts.obj", "<box_geom name='g' subgroup='body' size_x='1' "
                                                              "size_y='1' size_z='1'/>");
    test::WriteModelDefinition("data/weightless.ozm", "parts.obj", "<box_body name='b' x='1' y='1' z='1'/>");
    ASSERT_EQ("", Run("LoadModel('ghost.ozm') LoadModel('weightless.ozm')"));
    // Taken before the attempts, so that a character abandoned halfway through its making would be
    // noticed at the end.
    const std::size_t objects = CPhysicsSpace::Get().GetObjects().size();
    std::vector<std::string> console;
    EXPECT_EQ(nullptr, Make("g", "ghost.ozm", &console));
    EXPECT_TRUE(std::find(console.begin(), console.end(), "Must have at least 1 body!") != console.end());
    EXPECT_EQ(nullptr, Make("g", "weightless.ozm", &console)) << "a body of no mass cannot be simulated";
    EXPECT_TRUE(std::find(console.begin(), console.end(), "Unable to create body b") != console.end());
    EXPECT_EQ(nullptr, Make("g", "unloaded.ozm")) << "models must be loaded first";
    // As with props, a wrong value gives nil while a wrong number of arguments is a script error.
    EXPECT_EQ("nil", Eval("CreateNPC(nil)"));
    EXPECT_NE("", Run("CreateNPC()"));
    EXPECT_NE("", Run("CreateNPC('walker.ozm', 1)"));
    EXPECT_NE("", Run("GetNPCJoint(nil)"));
    EXPECT_NE("", Run("SetNPCWeaponForward(nil, 1, 2)"));
    EXPECT_EQ(objects, CPhysicsSpace::Get().GetObjects().size());
    // No refused character stayed on the list of those called in physics steps, where it would be
    // used after it is gone.
    EXPECT_TRUE(CPhysicsSpace::Get().GetSteppers().empty());
}

TEST_F(NPCTest, BrokenJointValuesAreLeftUnsetInsteadOfStoppingTheEngine)
{
    // Axes of zero length, parallel hinge-2 axes and NaN numbers: ODE would abort the process.
    test::WriteModelDefinition(
        "data/twisted.ozm", "parts.obj",
        "<box_body name='a' mass='1' x='1' y='1' z='1'/><box_body name='b' mass='1' x='1' y='1' z='1'/>"
        "<hinge name='h' body1='a' body2='b'><axis num='0' x='0' y='0' z='0'/><anchor x='nan' y='0' z='0'/>"
        "<stop axis='0' histop='nan' lostop='nan'/></hinge>"
        "<hinge2 name='h2' body1='a' body2='b'><axis num='0' x='1' y='0' z='0'/><axis num='1' x='2' y='0' z='0'/></hinge2>"
        "<hinge2 name='h2b' body1='a' body2='b'><axis num='0' x='0' y='1' z='0'/></hinge2>"
        "<amotor name='m' body1='a' body2='b'><axis num='0' x='0' y='0' z='0'/></amotor>");
    ASSERT_EQ("", Run("LoadModel('twisted.ozm')"));
    CNPC* npc = Make("b", "twisted.ozm");
    ASSERT_NE(nullptr, npc);
    // The motor's one axis has no length, so it is left out and the motor ends with none; the
    // character is made nevertheless.
    EXPECT_EQ(0, dJointGetAMotorNumAxes(npc->FindJoint("m")));
    for (std::uint32_t t = 1000; t <= 1500; t += 100)
        Frame(t);
    // A single NaN in a joint would spread through ODE's solver into the positions of the bodies,
    // so a finite position after six frames shows that none got in.
    EXPECT_TRUE(npc->GetPosition().IsFinite());
}

} // namespace
