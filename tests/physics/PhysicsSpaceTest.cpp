// The world's fixed step, the collision space's contacts, events, queries,
// lists and sweep, with real ODE.

#include "PhysicsFixture.h"

#include "physics/Blast.h"
#include "physics/FrustumGeom.h"
#include "render/CameraView.h"
#include "render/Renderer.h"

#include <cmath>
#include <cstring>

namespace {

using test::CProbeObject;
using Shape = CProbeObject::EShape;

class PhysicsSpaceTest : public test::CPhysicsTest
{
};

// A sub-step is 0.01 and one call runs at most ten of them. The frame of 0.035 gives 3 steps and
// keeps 0.005; a later 0.005 completes one more. The frame of 0.25 stops at ten and keeps 0.15,
// and the empty frame after it works off ten more, down to 0.05.
TEST_F(PhysicsSpaceTest, FrameTimeBecomesFixedSubStepsWithTheRemainderCarried)
{
    CProbeObject* object = Make(Shape::SPHERE, {10, 50, 10});
    CPhysicsSpace::Get().AddThinker(object);
    CPhysicsSpace::Get().AddStepper(object);
    CPhysicsWorld& world = CPhysicsWorld::Get();

    // The cases share one world and must run in this order, because the time carried out of one is
    // the start of the next.
    const struct
    {
        float frame;
        int steps;
        float carried;
    } cases[] = {{0.035f, 3, 0.005f}, {0.0f, 0, 0.005f}, {0.005f, 1, 0.0f}, {0.25f, 10, 0.15f}, {0.0f, 10, 0.05f}};
    int thinks = 0, steps = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(c.steps, world.Advance(c.frame)) << c.frame;
        EXPECT_NEAR(c.carried, world.GetStepAccumulator(), 1e-5) << c.frame;
        thinks += 1;
        steps += c.steps;
        EXPECT_EQ(thinks, object->thinks) << "thinkers run once a frame";
        EXPECT_EQ(steps, object->steps) << "steppers run once a sub-step";
    }
    EXPECT_LT(object->GetPosition().y, 50.0f) << "gravity pulls";
}

// Thinks once and appends a newcomer to the think list during the walk.
class CSpawner : public CProbeObject
{
public:
    using CProbeObject::CProbeObject;
    void Think() override
    {
        ++thinks;
        if (child == nullptr) {
            child = new CProbeObject(SPHERE, {0, 0, 0}, false);
            CPhysicsSpace::Get().AddObject(child);
            CPhysicsSpace::Get().AddThinker(child);
        }
    }
    CProbeObject* child = nullptr;
};

// The spawner's Think adds the child at the end of the list while RunThinkers is walking it. The
// child's count of 1 shows that the same walk gets there, so it must not run over a copy or a
// length taken beforehand.
TEST_F(PhysicsSpaceTest, AnObjectAppendedDuringAWalkIsVisitedInThatWalk)
{
    auto* spawner = new CSpawner(Shape::SPHERE, {0, 0, 0}, false);
    CPhysicsSpace::Get().AddObject(spawner);
    CPhysicsSpace::Get().AddThinker(spawner);
    CPhysicsSpace::Get().RunThinkers();
    ASSERT_NE(nullptr, spawner->child);
    EXPECT_EQ(1, spawner->child->thinks);
    EXPECT_EQ(-1, CPhysicsSpace::Get().RemoveStepper(spawner)) << "never a stepper";
    EXPECT_EQ(0, CPhysicsSpace::Get().RemoveThinker(spawner));
    EXPECT_EQ(-1, CPhysicsSpace::Get().RemoveThinker(spawner));
}

// The boxes have sides of 2 and centres 1 apart, so they overlap by 1 in each case, and only the
// joint or the flag decides the outcome. The flag is cleared on b alone: one side that is not
// collidable is enough to stop the pair.
TEST_F(PhysicsSpaceTest, TouchingBodiesCollideUnlessJoinedOrNotCollidable)
{
    struct Case
    {
        const char* name;
        bool joined;
        bool collidable;
        bool expectEvents;
    };
    for (const Case& c : {Case{"free", false, true, true}, Case{"joined", true, true, false},
                          Case{"not collidable", false, false, false}}) {
        CProbeObject* a = Make(Shape::BOX, {100, 10, 100}, true, 2.0f);
        CProbeObject* b = Make(Shape::BOX, {101, 10, 100}, true, 2.0f);
        a->m_wantsCollisionEvents = b->m_wantsCollisionEvents = true;
        b->m_info.collidable = c.collidable;
        dJointID joint = c.joined ? CPhysicsWorld::Get().CreateJoint(a->GetBody(), b->GetBody(), JOINT_SLIDER) : nullptr;

        CPhysicsSpace::Get().Collide();
        // ODE's contacts are joints and still hang on the body after Collide, so the slider has to
        // be taken off the count. A pair may have several contacts, yet each owner hears of it
        // once.
        const int contacts = dBodyGetNumJoints(a->GetBody()) - (joint ? 1 : 0);
        EXPECT_EQ(c.expectEvents, contacts > 0) << c.name;
        ASSERT_EQ(c.expectEvents ? 1u : 0u, a->collisions.size()) << c.name;
        if (c.expectEvents) {
            EXPECT_EQ(b, a->collisions[0]) << "each side hears of the other";
            ASSERT_EQ(1u, b->collisions.size());
            EXPECT_EQ(a, b->collisions[0]);
        }
        if (!c.collidable) {
            // Rays still see what collisions ignore.
            dGeomID ray = CreateRayGeom({101, 30, 100}, {0, -1, 0});
            // From y = 30 a new ray of 10 units would end at 20, above the box's top at 11.
            SetRayLength(ray, 40);
            EXPECT_EQ(b, CPhysicsSpace::Get().CastRay(ray, nullptr, nullptr));
            DestroyGeom(ray);
        }
        if (joint)
            dJointDestroy(joint);
        a->Kill();
        b->Kill();
        // The next case uses the same place, so these boxes must be gone by then, or the new ones
        // would collide with them too.
        CPhysicsSpace::Get().DeleteDeadObjects();
    }
}

TEST_F(PhysicsSpaceTest, FrictionOfAContactIsTheMeanOfBothGeometries)
{
    CGeomInfo low, high;
    low.friction = 0.2f;
    high.friction = 0.8f;
    EXPECT_FLOAT_EQ(0.5f, CPhysicsSpace::MixFriction(&low, &high));
    EXPECT_FLOAT_EQ(0.2f, CPhysicsSpace::MixFriction(&low, nullptr));
    EXPECT_FLOAT_EQ(0.8f, CPhysicsSpace::MixFriction(nullptr, &high));
    EXPECT_FLOAT_EQ(0.5f, CPhysicsSpace::MixFriction(nullptr, nullptr));
}

// The ground's top is at y = 5, and a sphere of radius 1 at 5.9 reaches down to 4.9, so it
// touches. The flyer has the probe flag as well, so its false comes from the missing contact and
// not from a probe that is switched off.
TEST_F(PhysicsSpaceTest, AGroundProbeLearnsItStandsOnSomething)
{
    Make(Shape::BOX, {200, 0, 200}, false, 10.0f);
    CProbeObject* walker = Make(Shape::SPHERE, {200, 5.9f, 200}, true, 1.0f);
    walker->m_info.groundProbe = true;
    CProbeObject* flyer = Make(Shape::SPHERE, {230, 50, 200}, true, 1.0f);
    flyer->m_info.groundProbe = true;
    StepFrames(3);
    EXPECT_TRUE(walker->m_info.onGround);
    EXPECT_FALSE(flyer->m_info.onGround);
}

// The ground's top is at 5, the lower box spans 4.99 to 6.99 and the upper one starts at 6.98, so
// both pairs overlap by 0.01 and touch from the start.
TEST_F(PhysicsSpaceTest, BothOwnersOfOneContactReceiveItsForces)
{
    Make(Shape::BOX, {300, 0, 300}, false, 10.0f);
    CProbeObject* lower = Make(Shape::BOX, {300, 5.99f, 300}, true, 2.0f);
    CProbeObject* upper = Make(Shape::BOX, {300, 7.98f, 300}, true, 2.0f);
    lower->m_wantsContactFeedback = upper->m_wantsContactFeedback = true;
    StepFrames(100);
    // The first hundred frames let the stack settle; emptying the lists keeps their reports out of
    // the checks, which look at one frame only.
    lower->feedbacks.clear();
    upper->feedbacks.clear();
    StepFrames(1);

    // Every contact between the boxes reports to both owners, with the same forces.
    ASSERT_FALSE(upper->feedbacks.empty()) << "the upper box rests on the lower one";
    double lift = 0;
    for (const dJointFeedback& seen : upper->feedbacks) {
        lift += std::fabs(seen.f1[1]);
        bool twin = false;
        // The two owners may hold the reports in a different order, so the whole list is searched,
        // and memcmp asks for identical bytes.
        for (const dJointFeedback& other : lower->feedbacks)
            twin = twin || std::memcmp(&other, &seen, sizeof(dJointFeedback)) == 0;
        EXPECT_TRUE(twin);
    }
    EXPECT_GT(lift, 4.9) << "together the contacts carry the upper box's weight";
    EXPECT_GT(lower->feedbacks.size(), upper->feedbacks.size()) << "the lower box also touches the ground";
}

// State that outlives TearDown and SetUp, such as the seed of the solver's random order, can shift
// the second run, so a restart has to bring it back to the same start.
TEST_F(PhysicsSpaceTest, ARestartedWorldMovesExactlyAsBefore)
{
    // A leaning stack: the solver's order of constraints shows in where the boxes end up.
    const auto run = [this] {
        Make(Shape::BOX, {300, 0, 300}, false, 10.0f);
        CProbeObject* lower = Make(Shape::BOX, {300.3f, 5.99f, 300}, true, 2.0f);
        CProbeObject* upper = Make(Shape::BOX, {301.1f, 7.98f, 300.4f}, true, 2.0f);
        StepFrames(300);
        return std::vector<CVector3>{lower->GetPosition(), upper->GetPosition()};
    };
    const std::vector<CVector3> first = run();
    TearDown();
    SetUp();
    EXPECT_EQ(first, run()) << "whatever ran before in the process";
}

TEST_F(PhysicsSpaceTest, TheNearestRayHitSkipsTheIgnoredAndTheUnhittable)
{
    CProbeObject* near = Make(Shape::BOX, {410, 0, 400}, false, 2.0f);
    CProbeObject* glass = Make(Shape::BOX, {420, 0, 400}, false, 2.0f);
    CProbeObject* far = Make(Shape::BOX, {430, 0, 400}, false, 2.0f);
    glass->m_info.rayHittable = false;
    dGeomID ray = CreateRayGeom({400, 0, 400}, {1, 0, 0});
    EXPECT_EQ(10.0, dGeomRayGetLength(ray)) << "a new ray is 10 units long";
    SetRayLength(ray, 100);

    CVector3 hit(-1, -1, -1);
    EXPECT_EQ(near, CPhysicsSpace::Get().CastRay(ray, &hit, nullptr));
    EXPECT_NEAR(409.0f, hit.x, 1e-3);
    EXPECT_EQ(far, CPhysicsSpace::Get().CastRay(ray, &hit, near));
    EXPECT_NEAR(429.0f, hit.x, 1e-3);

    // A geometry nobody owns counts as owned by "nobody", the object a null ignore names.
    dGeomID stray = CreateBoxGeom(2, 2, 2, nullptr);
    dGeomSetPosition(stray, 405, 0, 400);
    CPhysicsSpace::Get().AddGeom(stray);
    EXPECT_EQ(near, CPhysicsSpace::Get().CastRay(ray, &hit, nullptr)) << "passed through";
    // The stray's face at 405 - 1 = 404 is the nearest hit, and its missing owner becomes the
    // return value. A null result alone therefore does not mean that nothing was hit; here the
    // changed point tells the difference.
    EXPECT_EQ(nullptr, CPhysicsSpace::Get().CastRay(ray, &hit, far)) << "the nearest hit, owned by no one";
    EXPECT_NEAR(404.0f, hit.x, 1e-3);
    CPhysicsSpace::Get().RemoveGeom(stray);
    DestroyGeom(stray);

    dGeomRaySet(ray, 400, 0, 400, -1, 0, 0);
    hit = CVector3(7, 7, 7);
    EXPECT_EQ(nullptr, CPhysicsSpace::Get().CastRay(ray, &hit, nullptr));
    EXPECT_EQ(CVector3(7, 7, 7), hit) << "nothing hit leaves the point alone";
    dGeomID sphere = CreateSphereGeom(1, nullptr);
    EXPECT_EQ(nullptr, CPhysicsSpace::Get().CastRay(sphere, &hit, nullptr)) << "only rays cast";
    DestroyGeom(sphere);
    DestroyGeom(ray);
}

// A plane is a, b, c, d, and a point is inside where a*x + b*y + c*z + d > 0, so {-1, 0, 0, 100}
// means x < 100. A box is refused when one plane has all its corners outside. Every corner of the
// straddling box is outside the frustum, but no single plane shuts out all eight, so it counts as
// touching.
TEST_F(PhysicsSpaceTest, TheFrustumDrawsWhatIsNotWhollyBehindAPlane)
{
    // A box frustum: inside is 0 < x < 100, -50 < y < 50, -50 < z < 50.
    const float planes[24] = {-1, 0, 0, 100, 1, 0, 0, 0, 0, 1, 0, 50, 0, -1, 0, 50, 0, 0, 1, 50, 0, 0, -1, 50};
    const dReal straddling[6] = {-10, 200, -100, 100, -100, 100};
    const dReal behind[6] = {-10, -1, 0, 1, 0, 1};
    const dReal touching[6] = {-10, 0, 0, 1, 0, 1}; // a corner on the plane is still outside
    EXPECT_EQ(1, FrustumTouchesBox(planes, straddling));
    EXPECT_EQ(0, FrustumTouchesBox(planes, behind));
    EXPECT_EQ(0, FrustumTouchesBox(planes, touching));

    CProbeObject* seen = Make(Shape::BOX, {50, 0, 0}, false, 4.0f);
    CProbeObject* hidden = Make(Shape::BOX, {-20, 0, 0}, false, 4.0f);
    // This cube spans -150 to 250 in x and encloses the whole frustum. None of its corners is
    // inside, so looking for a visible corner would lose it.
    CProbeObject* huge = Make(Shape::BOX, {50, 0, 0}, false, 400.0f);
    EXPECT_EQ(-1, CPhysicsSpace::Get().DrawVisible()) << "no camera, nothing drawn";
    CCameraView* camera = seen->AttachCamera();
    std::memcpy(camera->frustumPlanes, planes, sizeof(planes));
    EXPECT_EQ(0, CPhysicsSpace::Get().DrawVisible());
    EXPECT_EQ(1, seen->draws);
    EXPECT_EQ(0, hidden->draws);
    EXPECT_EQ(1, huge->draws);
}

// Two boxes in a sub-space of their own, reported as one object.
class CCompound : public CProbeObject
{
public:
    CCompound() : CProbeObject(BOX, {600, 0, 600}, false, 1.0f)
    {
        m_space = CreateSimpleSpace();
        dSpaceSetCleanup(m_space, 0);
        m_second = CreateBoxGeom(1, 1, 1, &m_info);
        dGeomSetPosition(m_second, 601, 0, 600);
        SpaceAddGeom(m_geom, m_space);
        SpaceAddGeom(m_second, m_space);
        // The space carries the owner too, because a query that does not descend meets the space
        // and not the boxes in it.
        SetGeomInfo(reinterpret_cast<dGeomID>(m_space), &m_info);
    }
    ~CCompound() override
    {
        // The order matters: the object leaves the world's space while GetGeom still returns the
        // sub-space, then m_geom is taken out for the base class to deal with, and the sub-space
        // is destroyed once it is empty.
        CPhysicsSpace::Get().RemoveObject(this);
        dSpaceRemove(m_space, m_geom);
        DestroyGeom(m_second);
        dSpaceDestroy(m_space);
        m_space = nullptr;
    }
    dGeomID GetGeom() override { return m_space ? reinterpret_cast<dGeomID>(m_space) : m_geom; }

private:
    dSpaceID m_space;
    dGeomID m_second;
};

// The query sphere of radius 5 around x = 600.5 covers both boxes. With descending, each box is a
// hit of its own, so callers must expect the same owner twice.
TEST_F(PhysicsSpaceTest, SubSpacesCountOnceFlatAndPerGeometryDescending)
{
    auto* compound = new CCompound();
    CPhysicsSpace::Get().AddObject(compound);
    dGeomID query = CreateSphereGeom(5, nullptr);
    dGeomSetPosition(query, 600.5, 0, 600);
    std::vector<CObject*> flat, deep;
    EXPECT_EQ(0, CPhysicsSpace::Get().CollectTouching(query, &flat, false));
    EXPECT_EQ(0, CPhysicsSpace::Get().CollectTouching(query, &deep, true));
    EXPECT_EQ(std::vector<CObject*>({compound}), flat);
    EXPECT_EQ(std::vector<CObject*>({compound, compound}), deep);
    EXPECT_EQ(-1, CPhysicsSpace::Get().CollectTouching(query, nullptr, false));
    DestroyGeom(query);
}

TEST_F(PhysicsSpaceTest, ABlastPushesAwayAndDamagesWithinItsRadiusOnly)
{
    CProbeObject* inside = Make(Shape::SPHERE, {703, 0, 700}, false, 1.0f);
    CProbeObject* centre = Make(Shape::SPHERE, {700, 0, 710}, false, 1.0f);
    // Its centre lies 5.5 away, but its big sphere reaches into the blast.
    CProbeObject* outside = Make(Shape::SPHERE, {700, 0, 694.5f}, false, 2.0f);
    // For the object 5.5 away the formula below would give (25 - 30.25) * 100 / 25 = -21, a pull
    // and negative damage. It has to be left out by the distance of its centre, although its
    // geometry touches the blast.
    ApplyBlast({700, 0, 700}, 5.0f, 100.0f);
    ASSERT_EQ(1u, inside->forces.size());
    // k = (25 - 9) * 100 / 25 = 64, along +x.
    EXPECT_NEAR(64.0f, inside->forces[0].x, 1e-3);
    EXPECT_NEAR(0.0f, inside->forces[0].z, 1e-6);
    ASSERT_EQ(1u, inside->damage.size());
    EXPECT_NEAR(0.64f, inside->damage[0], 1e-5);
    EXPECT_TRUE(outside->forces.empty()) << "an explosion never pulls";
    EXPECT_TRUE(outside->damage.empty()) << "and never heals";

    ApplyBlast({700, 0, 710}, 5.0f, 100.0f);
    EXPECT_TRUE(centre->forces.empty()) << "no direction from the exact centre";
    EXPECT_TRUE(centre->damage.empty());
    ApplyBlast({703, 0, 700}, 0.0f, 100.0f);
    // NaN makes every ordered comparison false, so a check for radius <= 0 alone would let it
    // through.
    ApplyBlast({703, 0, 700}, std::nanf(""), 100.0f);
    EXPECT_EQ(1u, inside->forces.size()) << "a blast without a usable radius does nothing";
}

TEST_F(PhysicsSpaceTest, KilledObjectsAreSweptWithNothingLeftInTheSpace)
{
    CProbeObject* a = Make(Shape::SPHERE, {800, 0, 800});
    CProbeObject* b = Make(Shape::BOX, {810, 0, 800});
    CPhysicsSpace::Get().AddThinker(a);
    CObjectRef ref(a);
    const int alive = CProbeObject::s_alive;
    EXPECT_EQ(2, dSpaceGetNumGeoms(CPhysicsSpace::Get().GetSpaceID()));

    EXPECT_EQ(a, a->Kill());
    CPhysicsSpace::Get().DeleteDeadObjects();
    EXPECT_EQ(nullptr, ref.Get());
    EXPECT_EQ(alive - 1, CProbeObject::s_alive);
    EXPECT_EQ(1, dSpaceGetNumGeoms(CPhysicsSpace::Get().GetSpaceID()));
    EXPECT_EQ(std::list<CObject*>({b}), CPhysicsSpace::Get().GetObjects());
    EXPECT_TRUE(CPhysicsSpace::Get().GetThinkers().empty());
    CPhysicsWorld::Get().Advance(0.05f); // nothing left points at the dead object
}

// Makes a new object every time it collides: the space grows while it is being walked.
class CBreeder : public CProbeObject
{
public:
    using CProbeObject::CProbeObject;
    // This runs inside Collide, while ODE has the space locked against changes, so the new
    // object's geometry cannot go in until the pass is over.
    void OnCollide(CObject* other) override
    {
        CProbeObject::OnCollide(other);
        CPhysicsSpace::Get().AddObject(new CProbeObject(SPHERE, {900, 50, 900}, false));
    }
};

TEST_F(PhysicsSpaceTest, ObjectsAddedDuringACollisionPassJoinTheSpaceAfterIt)
{
    Make(Shape::BOX, {900, 0, 900}, false, 10.0f);
    auto* breeder = new CBreeder(Shape::SPHERE, {900, 5.5f, 900}, true, 1.0f);
    breeder->m_wantsCollisionEvents = true;
    CPhysicsSpace::Get().AddObject(breeder);
    CPhysicsSpace::Get().Collide();
    ASSERT_EQ(1u, breeder->collisions.size());
    EXPECT_EQ(3, dSpaceGetNumGeoms(CPhysicsSpace::Get().GetSpaceID()));
}

// A plain TEST runs without the fixture's SetUp. In a process shared with the tests above, it
// relies on their TearDown to leave the space not ready.
TEST(PhysicsSpaceWithoutStart, NothingHappensBeforeTheSpaceExists)
{
    CPhysicsSpace& space = CPhysicsSpace::Get();
    EXPECT_FALSE(space.IsReady());
    std::vector<CObject*> out;
    EXPECT_EQ(-1, space.CollectTouching(nullptr, &out, false));
    space.Collide();
    EXPECT_EQ(nullptr, CPhysicsWorld::Get().CreateJoint(nullptr, nullptr, JOINT_HINGE));
    EXPECT_EQ(2, CPhysicsWorld::Get().Advance(0.02f)) << "the clock runs on; there is just nothing to move";
}

} // namespace
