// Rockets and bombs: the sweep ray, the contact flag, the lifetime, the blast
// and "OnDetonate", and nothing left behind once they are gone.

#include "support/ImageWriter.h"
#include "support/LoadingFixture.h"
#include "support/ModelFiles.h"
#include "support/WorldTest.h"

#include "game/Bomb.h"
#include "game/LinearParticleSystem.h"
#include "game/NPC.h"
#include "game/Projectile.h"
#include "game/RadialParticleSystem.h"
#include "physics/GeomInfo.h"
#include "physics/Geometry.h"
#include "physics/PhysicsSpace.h"
#include "render/CameraView.h"
#include "render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace {

// A rocket that remembers where it detonated.
class CRecordingRocket : public CRangedWeapon_Projectile
{
public:
    // Passes a null owner, which the script function would refuse. Building a rocket with new does
    // not enter it in the world, so the constructor adds it to all three lists, once its position
    // and velocity are set.
    CRecordingRocket(float radius, const CVector3& position, const CVector3& velocity)
        : CRangedWeapon_Projectile("rocket.ozm", 1.0f, radius, 0.0f, 0.0f, nullptr)
    {
        SetPosition(position);
        SetLinearVelocity(velocity);
        CPhysicsSpace& space = CPhysicsSpace::Get();
        space.AddObject(this);
        space.AddStepper(this);
        space.AddThinker(this);
    }
    // Notes the point before the base class does its work. Every call adds an entry, so a second
    // detonation of the same rocket shows up in the count.
    void Detonate(const CVector3& point) override
    {
        points.push_back(point);
        CRangedWeapon_Projectile::Detonate(point);
    }
    // Readable until the frame after the detonation, when the sweep deletes the rocket along with
    // this vector.
    std::vector<CVector3> points;
};

// A static box that rays pass through but bodies still bump into.
class CGlass : public CObject
{
public:
    CGlass(const CVector3& centre, float side)
    {
        // The geom is given the address of m_info, so the owner and the ray flag are filled in
        // before it is created.
        m_info.owner = this;
        m_info.rayHittable = false;
        m_geom = CreateBoxGeom(side, side, side, &m_info);
        dGeomSetPosition(m_geom, centre.x, centre.y, centre.z);
        CPhysicsSpace::Get().AddObject(this);
    }
    // Leaves the world's list first and then destroys the geom. m_info is a member and outlives
    // this body, so the geom's pointer to it stays valid to the end.
    ~CGlass() override
    {
        CPhysicsSpace::Get().RemoveObject(this);
        DestroyGeom(m_geom);
    }
    void Draw() override {}
    dGeomID GetGeom() override { return m_geom; }
    // Having no body makes the box static: it takes part in collisions but nothing moves it.
    dBodyID GetBody() override { return nullptr; }

private:
    CGeomInfo m_info;
    dGeomID m_geom = nullptr;
};

// Provides models for a rocket, a thin wall and a pushable target, and a clock, m_now, that the
// helpers advance in exact sub-steps. Tests call Frame(m_now) first to set the starting time; the
// steps after it then have a known length. The world deletes dead projectiles in a later frame, so
// a raw pointer to one may be used after the detonation but not after the following frame.
class ProjectileTest : public test::CWorldTest
{
protected:
    void SetUp() override
    {
        test::CWorldTest::SetUp();
        test::WriteBoxMesh("data/rocket.obj", {{"body", {0, 0, 0}, {0.5f, 0.1f, 0.1f}}});
        // The physics part is empty because a projectile's sphere comes from the radius it is
        // created with, not from the model.
        test::WriteModelDefinition("data/rocket.ozm", "rocket.obj", "");
        // The wall is 0.1 thick along x and 20 wide in the other directions. It has no body, so it
        // stays where it is put.
        test::WriteModelDefinition("data/wall.ozm", "rocket.obj",
                                   "<box_geom name='w' subgroup='body' size_x='0.1' size_y='20' size_z='20'/>");
        test::WriteModelDefinition("data/target.ozm", "rocket.obj",
                                   "<box_body name='b' mass='30' x='1' y='1' z='1'>"
                                   "<box_geom name='g' subgroup='body' size_x='1' size_y='1' size_z='1'/></box_body>");
        // booms counts the OnDetonate events of entities bound to Boom. The owner is needed
        // because the script function makes no rocket without one.
        ASSERT_EQ("", Run("booms = 0 function Boom(e) booms = booms + 1 end\n"
                          "owner = CreateDooDad('rocket.ozm')"));
    }

    // A character of one 1 x 1 x 1 box of mass 30 at position: something a blast can push and hurt.
    CNPC* MakeTarget(const CVector3& position)
    {
        // Each call points the global target at a new character; earlier ones stay in the world. A
        // script error is not reported here but ends in a null result, which callers have to
        // check.
        Run("LoadModel('target.ozm') target = CreateNPC('target.ozm')");
        auto* target = dynamic_cast<CNPC*>(Global("target"));
        if (target != nullptr)
            target->SetPosition(position);
        return target;
    }

    // Frames of 10 ms: one physics sub-step each.
    void SubSteps(int count)
    {
        // The clock moves before the frame runs, so the first step is 10 ms long only if a frame
        // at the old m_now came before it.
        for (int i = 0; i < count; ++i)
            Frame(m_now += 10);
    }

    // Runs frames of 100 ms (ten sub-steps each) from the clock's last frame on.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame(m_now += 100);
    }

    // The world objects of kind T, in list order.
    template <class T>
    static std::vector<T*> InWorld()
    {
        // The cast also accepts derived classes, so asking for CRangedWeapon_Projectile finds
        // bombs and recording rockets too.
        std::vector<T*> found;
        for (CObject* object : CPhysicsSpace::Get().GetObjects())
            if (auto* t = dynamic_cast<T*>(object))
                found.push_back(t);
        return found;
    }

    std::uint32_t m_now = 10000;
};

TEST_F(ProjectileTest, ARocketCrossingAThinWallBetweenSubStepsDetonatesAtItsSurface)
{
    // 4 units per sub-step, twenty times its radius and forty times the wall's thickness: from
    // one sub-step to the next it goes from x = 520 to 524, past the wall.
    ASSERT_EQ("", Run("SetPosition(CreateDooDad('wall.ozm'), 521, 100, 500)"));
    // At 400 units a second a sub-step of 0.01 seconds covers 4 units. From 500 the rocket reaches
    // 520 after five sub-steps, and the sixth crosses the wall.
    auto* rocket = new CRecordingRocket(0.2f, {500, 100, 500}, {400, 0, 0});
    Frame(m_now);
    // Ten sub-steps run in this frame, four of them after the crossing, so a count of one also
    // shows that a rocket that has blown up does not do so again.
    Frames(1);
    ASSERT_EQ(1u, rocket->points.size()) << "detonated once";
    // The wall's centre is at 521 and half its thickness is 0.05, which puts the near face at
    // 520.95.
    EXPECT_NEAR(520.95f, rocket->points[0].x, 1e-3) << "at the wall's near face, not behind it";
    EXPECT_NEAR(500.0f, rocket->points[0].z, 1e-3);
    EXPECT_TRUE(rocket->IsDead());
    EXPECT_TRUE(rocket->HasDetonated());
    Frames(1);
    EXPECT_TRUE(InWorld<CRangedWeapon_Projectile>().empty()) << "swept the next frame";
}

// The sweep ray used to meet the rocket's own sphere first: one that ended a sub-step less than its
// radius past the ground went on through, unless a contact happened to catch it (a robot's bombs
// fell out of the world by the hundred).
TEST_F(ProjectileTest, ARocketFallingOntoTheTerrainDetonatesAtTheGroundWhateverItsSpeed)
{
    // The same 8-bit value everywhere makes level ground at height 20, which the limits below rely
    // on.
    test::WriteFile("data/ground.tga", test::RawTgaBytes(257, 257, 8, [](int, int) { return 20u; }));
    ASSERT_EQ("true", Eval("LoadTerrainHeightmap('ground.tga')"));
    Frame(m_now);
    // Covers 31 starting speeds, so that sub-steps end at many different depths relative to the
    // ground. Each rocket starts 2 units further along x.
    for (int speed = 0; speed <= 60; speed += 2) {
        auto* rocket = new CRecordingRocket(0.2f, {100.0f + speed, 30, 100}, {0, -float(speed), 0});
        // Twenty frames are 2 seconds. Even the rocket that starts at rest needs only about 1.4
        // seconds to fall the 10 units.
        for (int frame = 0; frame < 20 && !rocket->HasDetonated(); ++frame)
            Frames(1);
        ASSERT_EQ(1u, rocket->points.size()) << "falling at " << speed << " at first";
        // Where its path met the ground, or where it was when it touched it.
        EXPECT_GE(rocket->points[0].y, 20.0f - 1e-3f) << speed;
        // A ray hit reports the ground itself, 20. A contact reports the rocket's centre, which
        // can be as much as its radius of 0.2 higher.
        EXPECT_LE(rocket->points[0].y, 20.2f + 1e-3f) << speed;
        // One more frame sweeps this rocket before the next one is launched.
        Frames(1);
    }
}

TEST_F(ProjectileTest, AContactTheRayMissesDetonatesAtTheRocketsOwnPosition)
{
    new CGlass({700, 100, 700}, 2.0f);
    // The glass begins at x = 699 and the rocket's sphere reaches 698.8 + 0.5 = 699.3, so they
    // overlap from the start. At 1 unit a second it hardly moves before the contact is noticed,
    // hence the tolerance of 0.05.
    auto* rocket = new CRecordingRocket(0.5f, {698.8f, 100, 700}, {1, 0, 0});
    Frame(m_now);
    Frames(1);
    ASSERT_EQ(1u, rocket->points.size());
    EXPECT_NEAR(698.8f, rocket->points[0].x, 0.05f) << "where the rocket was, the ray saw nothing";
}

TEST_F(ProjectileTest, ALifetimeOf1_5SecondsEndsOnTheFirstFramePast1500Ms)
{
    // The clock is set before the rocket is made, so its spawn time is exactly m_now and the ages
    // below come out to the millisecond.
    SetClock(m_now);
    Frame(m_now);
    ASSERT_EQ("", Run("r = CreateRangedWeaponProjectile('rocket.ozm', 0, 0, 0, 0, 1, 0.2, 1.5, owner)\n"
                      "SetPosition(r, 1500, 1000, 1500)\n"
                      "e = CreateScriptableEntity() AttachScriptableEntityToTarget(e, r)\n"
                      "SetScriptableEntityEventFunction(e, 'OnDetonate', 'Boom')"));
    auto* rocket = dynamic_cast<CRangedWeapon_Projectile*>(Global("r"));
    ASSERT_NE(nullptr, rocket);
    EXPECT_EQ(m_now, rocket->GetSpawnTime());
    Frame(m_now + 1499);
    // An age of exactly 1500 ms is not yet past the lifetime; the comparison is strict, and the
    // next millisecond ends it.
    Frame(m_now + 1500);
    EXPECT_EQ("0", Eval("booms"));
    Frame(m_now + 1501);
    EXPECT_EQ("1", Eval("booms"));
    EXPECT_EQ("true", Eval("GetScriptableEntityTarget(e) ~= nil")) << "still there until the sweep";
    // Two further frames give the sweep time to delete the rocket and would expose a second event.
    Frame(m_now + 1600);
    Frame(m_now + 1700);
    EXPECT_EQ("1", Eval("booms")) << "once only";
    EXPECT_EQ("false", Eval("GetPosition(r)")) << "the handle reads as nil once it is deleted";
    EXPECT_EQ("nil", Eval("GetScriptableEntityTarget(e)"));
}

TEST_F(ProjectileTest, ALifetimeOfZeroOrLessNeverRunsOut)
{
    Frame(m_now);
    ASSERT_EQ("", Run("a = CreateRangedWeaponProjectile('rocket.ozm', 0, 0, 0, 0, 1, 0.2, 0, owner)\n"
                      "b = CreateRangedWeaponProjectile('rocket.ozm', 0, 0, 0, 0, 1, 0.2, -1, owner)\n"
                      "SetPosition(a, 300, 2000, 300) SetPosition(b, 400, 2000, 400)"));
    // Jumps 10 seconds a frame, up to 50 seconds, far past what a lifetime of -1 would allow if it
    // were compared like a positive one.
    for (int t = 1; t <= 5; ++t)
        Frame(m_now + t * 10000);
    EXPECT_EQ("table", Eval("type(GetPosition(a))"));
    EXPECT_EQ("table", Eval("type(GetPosition(b))"));
}

TEST_F(ProjectileTest, AProjectileThatFallsOutOfTheWorldDetonatesThere)
{
    Frame(m_now);
    // With a lifetime of 0 the clock cannot end this rocket. Falling at 50 units a second, it
    // needs a little under 0.2 seconds from -990 to -1000.
    ASSERT_EQ("", Run("r = CreateRangedWeaponProjectile('rocket.ozm', 0, 0, -50, 0, 1, 0.2, 0, owner)\n"
                      "SetPosition(r, 3000, -990, 3000)\n"
                      "e = CreateScriptableEntity() AttachScriptableEntityToTarget(e, r)\n"
                      "SetScriptableEntityEventFunction(e, 'OnDetonate', 'Boom')"));
    // The bomb starts below the limit already and is not added to the steppers, so its Think has
    // to notice this without help from a sub-step.
    auto* bomb = new CBomb;
    bomb->SetPosition({3100, -1001, 3100});
    CPhysicsSpace::Get().AddObject(bomb);
    CPhysicsSpace::Get().AddThinker(bomb);
    Frames(4); // it passes -1000 in the third frame's sub-steps, detonates in the fourth's Think
    EXPECT_EQ("1", Eval("booms")) << "a rocket without lifetime still ends, with its event";
    Frames(1);
    EXPECT_EQ("false", Eval("GetPosition(r)"));
    EXPECT_TRUE(InWorld<CBomb>().empty());
}

TEST_F(ProjectileTest, ARocketFacesTheWayItIsLaunched)
{
    // The hard cases are a velocity straight against the default +x facing, where a cross product
    // gives no axis to turn about, and a zero velocity, which has no direction and leaves the
    // facing at +x.
    const struct
    {
        const char* velocity;
        CVector3 forward;
    } cases[] = {
        {"0, 0, 5", {0, 0, 1}},  {"0, -3, 0", {0, -1, 0}}, {"2, 0, 2", {0.7071f, 0, 0.7071f}},
        {"7, 0, 0", {1, 0, 0}},  {"-7, 0, 0", {-1, 0, 0}}, {"0, 0, 0", {1, 0, 0}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ("", Run(std::string("r = CreateRangedWeaponProjectile('rocket.ozm', 10, ") + c.velocity +
                          ", 1, 0.2, 0, owner)"));
        auto* rocket = dynamic_cast<CRangedWeapon_Projectile*>(Global("r"));
        ASSERT_NE(nullptr, rocket) << c.velocity;
        const CVector3 forward = rocket->GetForward();
        EXPECT_NEAR(c.forward.x, forward.x, 1e-4) << c.velocity;
        EXPECT_NEAR(c.forward.y, forward.y, 1e-4) << c.velocity;
        EXPECT_NEAR(c.forward.z, forward.z, 1e-4) << c.velocity;
        EXPECT_EQ(Global("owner"), rocket->GetOwner());
        const CPhysicsSpace& space = CPhysicsSpace::Get();
        // Each list must hold the rocket exactly once; a duplicate would make it act twice a frame
        // and leave a stale entry behind.
        for (const auto* list : {&space.GetObjects(), &space.GetThinkers(), &space.GetSteppers()})
            EXPECT_EQ(1, std::count(list->begin(), list->end(), rocket)) << c.velocity;
    }
}

// Thrust T on mass m along the facing f, with gravity g, over k sub-steps of h (ODE moves a body
// with its new velocity): the displacement is v0 k h + (f T / m + g) h^2 k (k + 1) / 2.
TEST_F(ProjectileTest, ThrustPushesARocketAlongItsFacingOnly)
{
    constexpr float kThrust = 60, kMass = 2, kStep = 0.01f;
    constexpr int kSteps = 50;
    const CVector3 gravity(0, -9.8f, 0);
    // Launch velocities, which set the facing.
    const CVector3 launches[] = {{0, 0, 4}, {-3, 0, 3}, {0, 5, 0}, {2, -2, 1}};
    // Fixes the starting time, so that the 50 frames of 10 ms give exactly 50 sub-steps.
    Frame(m_now);
    float x = 500;
    for (const CVector3& velocity : launches) {
        std::ostringstream launch;
        launch << "r = CreateRangedWeaponProjectile('rocket.ozm', " << kThrust << ", " << velocity.x << ", "
               << velocity.y << ", " << velocity.z << ", " << kMass << ", 0.2, 0, owner)\n"
               << "SetPosition(r, " << (x += 100) << ", 500, 500)";
        ASSERT_EQ("", Run(launch.str()));
        auto* rocket = dynamic_cast<CRangedWeapon_Projectile*>(Global("r"));
        ASSERT_NE(nullptr, rocket);
        const CVector3 start = rocket->GetPosition();
        // The facing is worked out from the launch velocity and kept for the whole flight. Gravity
        // bends the path, but the thrust must not follow it.
        const CVector3 facing = velocity.Normalized();
        SubSteps(kSteps);
        // A rocket that blew up on the way would make the displacement meaningless, so the test
        // stops here.
        ASSERT_FALSE(rocket->HasDetonated());

        // Comes to 0.0001 * 50 * 51 / 2 = 0.1275.
        const float ramp = kStep * kStep * kSteps * (kSteps + 1) / 2;
        const CVector3 moved = rocket->GetPosition() - start;
        const float along = moved.Dot(facing);
        const CVector3 sideways = moved - facing * along;
        // For a launch at (0, 0, 4) this is 4 * 0.5 + 30 * 0.1275 = 5.825 units along z. Gravity
        // has no share in that direction and shows up sideways instead, as -9.8 * 0.1275, about
        // -1.25 in y.
        const float expectedAlong = velocity.Length() * kSteps * kStep + (kThrust / kMass + gravity.Dot(facing)) * ramp;
        const CVector3 expectedSideways = (gravity - facing * gravity.Dot(facing)) * ramp;
        EXPECT_NEAR(expectedAlong, along, 0.01f) << "facing " << facing;
        EXPECT_NEAR(expectedSideways.x, sideways.x, 0.01f) << "facing " << facing;
        EXPECT_NEAR(expectedSideways.y, sideways.y, 0.01f) << "facing " << facing;
        EXPECT_NEAR(expectedSideways.z, sideways.z, 0.01f) << "facing " << facing;
    }
}

// k = (25 - d^2) * 50000 / 25 at distance d: 42000 at 2 units, which in one sub-step pushes a mass
// of 30 to 14 units a second, and 420 damage. A box 6 units away lies out of the radius of 5.
TEST_F(ProjectileTest, ABlastPushesAndHurtsWhatIsTwoUnitsAwayAndSparesWhatIsSix)
{
    Frame(m_now);
    float x = 500;
    for (const bool bomb : {false, true}) {
        const char* kind = bomb ? "bomb" : "rocket";
        // The two rounds lie 100 units apart, so the first round's targets are out of reach of the
        // second blast.
        const CVector3 centre(x += 100, 300, 600);
        // A unit vector, since 0.36 + 0.64 = 1, so the near target stands exactly 2 units from the
        // centre. Being oblique, it also checks the direction of the push.
        const CVector3 away(0.6f, 0, -0.8f);
        CNPC* near = MakeTarget(centre + away * 2);
        CNPC* far = MakeTarget(centre + CVector3(0, 0, 6));
        ASSERT_NE(nullptr, near);
        ASSERT_NE(nullptr, far);
        CRangedWeapon_Projectile* projectile = nullptr;
        if (bomb) {
            // A bomb made with new has to be entered in the lists by hand, while the script
            // function does this for the rocket.
            projectile = new CBomb;
            CPhysicsSpace::Get().AddObject(projectile);
            CPhysicsSpace::Get().AddThinker(projectile);
            CPhysicsSpace::Get().AddStepper(projectile);
        } else {
            ASSERT_EQ("", Run("r = CreateRangedWeaponProjectile('rocket.ozm', 0, 0, 0, 0, 1, 0.2, 0, owner)"));
            projectile = dynamic_cast<CRangedWeapon_Projectile*>(Global("r"));
            ASSERT_NE(nullptr, projectile);
        }
        projectile->SetPosition(centre);
        projectile->Detonate(centre);
        // The blast's push shows in the velocity only once a sub-step has run: 42000 * 0.01 / 30 =
        // 14 units a second.
        SubSteps(1);

        // The same sub-step adds gravity, 0.098 units a second downwards, which is taken off
        // before the push is compared.
        const CVector3 fall = CVector3(0, -9.8f, 0) * 0.01f;
        const CVector3 pushed = near->GetLinearVelocity() - fall;
        EXPECT_NEAR(14.0f * away.x, pushed.x, 0.01f) << kind;
        EXPECT_NEAR(0.0f, pushed.y, 0.01f) << kind;
        EXPECT_NEAR(14.0f * away.z, pushed.z, 0.01f) << kind;
        // The damage is a hundredth of k. Health goes below zero here, to -320, whereas a dying
        // player character has its health refilled.
        EXPECT_EQ(100 - 420, near->GetHealth()) << kind;
        EXPECT_EQ(fall, far->GetLinearVelocity()) << kind << ": only falling";
        EXPECT_EQ(100, far->GetHealth()) << kind;
    }
}

// The owner is not spared: a rocket that starts inside it touches it at once and blows up there,
// 0.3 units from its centre, with about 500 damage.
TEST_F(ProjectileTest, ARocketLaunchedInsideItsOwnerBlowsUpOnIt)
{
    test::WriteModelDefinition("data/crate.ozm", "rocket.obj",
                               "<box_geom name='g' subgroup='body' size_x='2' size_y='2' size_z='2'/>");
    // The handler stores the rocket's x while the event is being raised, when the entity's target
    // still exists; after the sweep the position could no longer be read.
    ASSERT_EQ("", Run("function Blown(e)\n"
                      "  booms = booms + 1\n"
                      "  local p = GetPosition(GetScriptableEntityTarget(e)) blownAt = p[1]\n"
                      "end"));
    Frame(m_now);
    float x = 500;
    for (const bool prop : {true, false}) {
        const char* kind = prop ? "prop" : "character";
        const CVector3 centre(x += 100, 200, 800);
        CNPC* character = nullptr;
        if (prop) {
            ASSERT_EQ("", Run("launcher = CreateDooDad('crate.ozm')"));
        } else {
            character = MakeTarget(centre);
            ASSERT_NE(nullptr, character);
            // Puts the character under the same global name as the prop, so one launch script
            // serves both rounds.
            SetGlobal("launcher", character);
        }
        std::ostringstream launch;
        // The start at +0.3 lies inside both shapes: the crate reaches 1 unit from its centre and
        // the character's box 0.5.
        launch << "SetPosition(launcher, " << centre.x << ", " << centre.y << ", " << centre.z << ")\n"
               << "booms = 0\n"
               << "r = CreateRangedWeaponProjectile('rocket.ozm', 300, 60, 0, 0, 1, 0.2, 4, launcher)\n"
               << "SetPosition(r, " << centre.x + 0.3f << ", " << centre.y << ", " << centre.z << ")\n"
               << "e = CreateScriptableEntity() AttachScriptableEntityToTarget(e, r)\n"
               << "SetScriptableEntityEventFunction(e, 'OnDetonate', 'Blown')";
        ASSERT_EQ("", Run(launch.str()));
        SubSteps(1);
        EXPECT_EQ("1", Eval("booms")) << kind << ": on the first sub-step";
        // One sub-step at 60 units a second would carry the rocket 0.6 units, so a tolerance of
        // 0.01 shows that it blew up before moving.
        EXPECT_EQ("true", Eval("math.abs(blownAt - " + std::to_string(centre.x + 0.3f) + ") < 0.01"))
            << kind << ": where it started, at " << Eval("blownAt");
        if (character != nullptr) {
            // At 0.3 units k is (25 - 0.09) * 2000 = 49820, so the damage is about 498; the limit
            // of 490 leaves a little room.
            EXPECT_LT(character->GetHealth(), 100 - 490) << kind;
            // The blast lies on the +x side of the centre and pushes towards -x, at about 49820 *
            // 0.01 / 30 = 16.6 units a second.
            EXPECT_LT(character->GetLinearVelocity().x, -10.0f) << kind << ": pushed back";
        }
        SubSteps(1);
        EXPECT_EQ("false", Eval("GetPosition(r)")) << kind << ": swept";
    }
}

TEST_F(ProjectileTest, UnusableArgumentsMakeNoRocket)
{
    test::WriteModelDefinition("data/broken.ozm", "missing.obj", "");
    // Counted before the calls, so that a rocket created and then refused would show up as an
    // extra object.
    const std::size_t objects = CPhysicsSpace::Get().GetObjects().size();
    // Apart from a missing mesh and bad owners, these are numbers the physics cannot use: a mass
    // or radius of zero or less, NaN written as 0/0, and infinity as 1/0. The value 1e300 is
    // finite in Lua but too large for a float.
    const char* const calls[] = {
        "CreateRangedWeaponProjectile('broken.ozm', 0, 0, 0, 0, 1, 0.2, 0, owner)",
        "CreateRangedWeaponProjectile(nil, 0, 0, 0, 0, 1, 0.2, 0, owner)",
        "CreateRangedWeaponProjectile('rocket.ozm', 0, 0, 0, 0, 1, 0.2, 0, nil)",
        "CreateRangedWeaponProjectile('rocket.ozm', 0, 0, 0, 0, 1, 0.2, 0, CreateScriptableEntity())",
        "CreateRangedWeaponProjectile('rocket.ozm', 0, 0, 0, 0, 0, 0.2, 0, owner)",
        "CreateRangedWeaponProjectile('rocket.ozm', 0, 0, 0, 0, -5, 0.2, 0, owner)",
        "CreateRangedWeaponProjectile('rocket.ozm', 0, 0, 0, 0, 1, 0, 0, owner)",
        "CreateRangedWeaponProjectile('rocket.ozm', 0, 0, 0, 0, 1, -1, 0, owner)",
        "CreateRangedWeaponProjectile('rocket.ozm', 0/0, 0, 0, 0, 1, 0.2, 0, owner)",
        "CreateRangedWeaponProjectile('rocket.ozm', 0, 1/0, 0, 0, 1, 0.2, 0, owner)",
        "CreateRangedWeaponProjectile('rocket.ozm', 0, 0, 0, -1/0, 1, 0.2, 0, owner)",
        "CreateRangedWeaponProjectile('rocket.ozm', 0, 0, 0, 0, 1/0, 0.2, 0, owner)",
        "CreateRangedWeaponProjectile('rocket.ozm', 0, 0, 0, 0, 1, 0/0, 0, owner)",
        "CreateRangedWeaponProjectile('rocket.ozm', 0, 0, 0, 0, 1, 0.2, 0/0, owner)",
        "CreateRangedWeaponProjectile('rocket.ozm', 0, 0, 0, 0, 1, 0.2, 1e300, owner)",
    };
    for (const char* call : calls) {
        EXPECT_EQ("nil", Eval(call)) << call;
        EXPECT_EQ(objects, CPhysicsSpace::Get().GetObjects().size()) << call;
    }
    // Leaving the owner out altogether is a script error, unlike passing nil for it.
    EXPECT_NE("", Run("CreateRangedWeaponProjectile('rocket.ozm', 0, 0, 0, 0, 1, 0.2, 0)"));
    EXPECT_TRUE(CPhysicsSpace::Get().GetSteppers().empty());
}

TEST_F(ProjectileTest, ABombLeavesTwentyPuffsOfSmokeAndRaisesNoEvent)
{
    Frame(m_now);
    auto* bomb = new CBomb;
    // The object list is enough here, because Detonate is called directly and the bomb needs
    // neither to think nor to step.
    CPhysicsSpace::Get().AddObject(bomb);
    // Gives the script a handle to the C++ object, so that an entity can listen for an event that
    // must not come.
    SetGlobal("bomb", bomb);
    ASSERT_EQ("", Run("e = CreateScriptableEntity() AttachScriptableEntityToTarget(e, bomb)\n"
                      "SetScriptableEntityEventFunction(e, 'OnDetonate', 'Boom')"));
    bomb->Detonate({800, 50, 800});
    EXPECT_EQ("0", Eval("booms"));
    EXPECT_TRUE(bomb->IsDead());
    const std::vector<CRadialParticleSystem*> smoke = InWorld<CRadialParticleSystem>();
    ASSERT_EQ(1u, smoke.size());
    EXPECT_EQ(20u, smoke[0]->GetParticles().size());
    // No frame has run since the blast, so the first puff is still exactly at the point of
    // detonation.
    EXPECT_EQ(CVector3(800, 50, 800), smoke[0]->GetParticles().front().position);
    // The smoke must also be among the thinkers, or it would get no Think calls.
    const auto& thinkers = CPhysicsSpace::Get().GetThinkers();
    EXPECT_NE(thinkers.end(), std::find(thinkers.begin(), thinkers.end(), smoke[0]));
}

TEST_F(ProjectileTest, ADeletedRocketLeavesNoPointerBehind)
{
    Frame(m_now);
    ASSERT_EQ("", Run("r = CreateRangedWeaponProjectile('rocket.ozm', 0, 0, 0, 0, 1, 0.2, 0.5, owner)\n"
                      "SetPosition(r, 900, 500, 900)"));
    auto* rocket = dynamic_cast<CRangedWeapon_Projectile*>(Global("r"));
    ASSERT_NE(nullptr, rocket);
    // Four things now refer to the rocket: the script handle, this trail, the renderer's camera
    // and a joint. Each must notice its deletion by itself.
    auto* trail = new CLinearParticleSystem(rocket, nullptr, 0.05f);
    CPhysicsSpace::Get().AddObject(trail);
    CPhysicsSpace::Get().AddThinker(trail);
    rocket->AttachCamera();
    ASSERT_NE(nullptr, CRenderer::Get().GetCamera());
    // Eval takes an expression, so the assignment to j is wrapped in a function that is called on
    // the spot. The nil makes a joint with a single body.
    ASSERT_EQ("true", Eval("(function() j = CreateSliderJoint(r, nil) return j ~= nil end)()"));

    Frames(10); // the rocket blows up after 500 ms and is swept
    EXPECT_EQ("false", Eval("GetPosition(r)"));
    EXPECT_EQ(nullptr, CRenderer::Get().GetCamera()) << "the camera went with its holder";
    EXPECT_EQ("false", Eval("SetSliderMotorVelocity(j, 1)")) << "its joints went with it";
    // The trail outlives its target: it is still in the world but its pointer has been cleared, so
    // its later Think calls do not touch the deleted rocket.
    ASSERT_EQ(std::vector<CLinearParticleSystem*>{trail}, InWorld<CLinearParticleSystem>());
    EXPECT_EQ(nullptr, trail->GetTarget());
    EXPECT_FALSE(trail->GetParticles().empty()) << "the trail's puffs fade on their own time";
    // Another 2.5 seconds, enough for the remaining puffs to fade and for the empty trail to be
    // swept.
    Frames(25);
    EXPECT_TRUE(InWorld<CLinearParticleSystem>().empty()) << "and then the trail is gone too";
}

} // namespace
