// ODE's own failures logged and survived instead of ending the process, and
// bodies that go non-finite put back before they poison the world.

#include "PhysicsFixture.h"

#include "physics/OdeFailure.h"
#include "physics/OdeMemory.h"
#include "support/LoadingFixture.h"
#include "support/ResidentMemory.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using test::Console;
using test::CProbeObject;
using Shape = CProbeObject::EShape;

// How many of lines contain text.
int CountLines(const std::vector<std::string>& lines, const std::string& text)
{
    return int(std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

// A raw ODE call that ODE refuses with its error or debug handler (it stopped the process before).
void OdeRefuses()
{
    dCreateBox(nullptr, -1, 1, 1);
}

// A probe whose Think, PhysicsStep or OnCollide makes ODE fail after counting the call.
class CFailingProbe : public CProbeObject
{
public:
    using CProbeObject::CProbeObject;
    void Think() override
    {
        ++thinks;
        OdeRefuses();
    }
    void PhysicsStep() override
    {
        ++steps;
        OdeRefuses();
    }
    void OnCollide(CObject* other) override
    {
        collisions.push_back(other);
        OdeRefuses();
    }
};

class OdeFailureTest : public test::CPhysicsTest
{
protected:
    template <class T = CProbeObject>
    T* MakeAs(Shape shape, const CVector3& position, bool dynamic = true)
    {
        auto* object = new T(shape, position, dynamic);
        CPhysicsSpace::Get().AddObject(object);
        return object;
    }
};

TEST_F(OdeFailureTest, RawApiFailuresThrowAndAreLoggedAndTheWorldGoesOn)
{
    dWorldID world = CPhysicsWorld::Get().GetWorldID();
    const struct
    {
        const char* name;
        std::function<void()> call;
        std::vector<const char*> logged; // console lines, in order
    } cases[] = {
        {"a box of negative size", [] { dCreateBox(nullptr, -1, 1, 1); },
         {"ERROR: ODE: Bad argument(s) in dxBox()"}},
        {"a hinge axis of no length",
         [&] {
             dJointID hinge = dJointCreateHinge(world, nullptr);
             dJointAttach(hinge, dBodyCreate(world), nullptr);
             dJointSetHingeAxis(hinge, 0, 0, 0);
         },
         {"ERROR: ODE: assertion"}},
        {"a body mass of 0",
         [&] {
             dMass none;
             dMassSetZero(&none);
             dBodySetMass(dBodyCreate(world), &none);
         },
         {"WARNING: ODE: mass must be > 0", "ERROR: ODE: assertion \"dMassCheck(mass)\" failed in dBodySetMass()"}},
        {"a null body", [] { dBodySetPosition(nullptr, 1, 2, 3); },
         {"ERROR: ODE: Bad argument(s) in dBodySetPosition()"}},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> console = Console([&] { EXPECT_THROW(c.call(), COdeFailure) << c.name; });
        ASSERT_EQ(c.logged.size(), console.size()) << c.name;
        for (std::size_t i = 0; i < console.size(); ++i)
            EXPECT_NE(std::string::npos, console[i].find(c.logged[i])) << c.name << ": " << console[i];
    }

    CProbeObject* ball = Make(Shape::SPHERE, {0, 50, 0});
    StepFrames(10);
    EXPECT_LT(ball->GetPosition().y, 50.0f) << "the world still steps";
}

TEST_F(OdeFailureTest, ARepeatedTextIsLoggedOnceAndTheRepeatsCountedAtShutdown)
{
    const std::vector<std::string> console = Console([] {
        for (int i = 0; i < 3; ++i)
            EXPECT_THROW(OdeRefuses(), COdeFailure);
    });
    EXPECT_EQ(1, CountLines(console, "ODE: Bad argument(s) in dxBox()"));

    const std::vector<std::string> shutdown = Console([] { CPhysicsWorld::Get().Shutdown(); });
    EXPECT_EQ(1, CountLines(shutdown, "WARNING: ODE: 2 more failures and messages were not logged"));
    ASSERT_EQ(0, CPhysicsWorld::Get().Init());
    const std::vector<std::string> again = Console([] { EXPECT_THROW(OdeRefuses(), COdeFailure); });
    EXPECT_EQ(1, CountLines(again, "ODE: Bad argument(s) in dxBox()")) << "a restarted world logs afresh";
}

// Before, ODE's failure inside the step stopped the process, and a failure in an
// object's callback left the collision space locked: nothing could join it again.
TEST_F(OdeFailureTest, AFailureInsideAnObjectsCallbackEndsOnlyThatCall)
{
    CPhysicsSpace& space = CPhysicsSpace::Get();
    auto* failing = MakeAs<CFailingProbe>(Shape::SPHERE, {0, 0.9f, 0});
    CProbeObject* floor = Make(Shape::BOX, {0, 0, 0}, false);
    CProbeObject* calm = Make(Shape::SPHERE, {0, 0.9f, 0});
    for (CProbeObject* object : {static_cast<CProbeObject*>(failing), calm}) {
        object->m_wantsCollisionEvents = true;
        space.AddThinker(object);
        space.AddStepper(object);
    }

    std::vector<std::string> console = Console([&] { CPhysicsWorld::Get().Advance(CPhysicsWorld::kSubStep); });
    EXPECT_EQ(1, CountLines(console, "ERROR: ODE: Bad argument(s) in dxBox()")) << "repeats are not logged";
    EXPECT_EQ(1, failing->thinks);
    EXPECT_EQ(1, failing->steps);
    EXPECT_FALSE(failing->collisions.empty());
    EXPECT_EQ(1, calm->thinks) << "the thinker after the failing one still thinks";
    EXPECT_EQ(1, calm->steps);
    EXPECT_NE(std::find(calm->collisions.begin(), calm->collisions.end(), floor), calm->collisions.end())
        << "the pairs after the failing one still collide";

    // Objects still join and leave the space once the walk that failed is over (leaving a locked
    // space failed inside a destructor, which ends the process).
    CProbeObject* late = Make(Shape::SPHERE, {0, 0.9f, 0});
    late->m_wantsCollisionEvents = true;
    EXPECT_TRUE(dSpaceQuery(space.GetSpaceID(), late->GetGeom()));
    Console([&] { StepFrames(1); });
    EXPECT_FALSE(late->collisions.empty());
    const int geoms = dSpaceGetNumGeoms(space.GetSpaceID());
    failing->Kill();
    space.DeleteDeadObjects();
    EXPECT_EQ(geoms - 1, dSpaceGetNumGeoms(space.GetSpaceID()));
}

// How a body is broken, when it is caught, and whether ODE itself fails while stepping it.
struct SBreak
{
    const char* name;
    void (*apply)(dBodyID body);
    bool beforeStep; // caught before the step, which then moves the body on from rest
    bool stepFails;
};

const SBreak kBreaks[] = {
    {"velocity set to NaN between steps", [](dBodyID b) { dBodySetLinearVel(b, NAN, 0, 0); }, true, false},
    {"position set to infinity between steps", [](dBodyID b) { dBodySetPosition(b, INFINITY, 0, 0); }, true, false},
    {"a torque the step turns into a rotation of no length", [](dBodyID b) { dBodyAddTorque(b, DBL_MAX, 0, 0); },
     false, false},
    {"a spin whose rotation ODE fails on inside the step", [](dBodyID b) { dBodySetAngularVel(b, 1e200, 0, 0); },
     false, true},
};

// Gravity's work on a body at rest over one sub-step.
constexpr float kFallSpeed = 9.8f * CPhysicsWorld::kSubStep;
constexpr float kFallDistance = kFallSpeed * CPhysicsWorld::kSubStep;

TEST_F(OdeFailureTest, ABodyGoneNonFiniteIsPutBackStandingStillAndReportedOnce)
{
    CPhysicsWorld& world = CPhysicsWorld::Get();
    CProbeObject* bystander = Make(Shape::SPHERE, {20, 50, 0});
    int expectedPutBack = 0, expectedFailedSteps = 0;
    std::vector<std::string> console;
    for (const SBreak& way : kBreaks) {
        CProbeObject* ball = Make(Shape::SPHERE, {0, 50, 0});
        Console([&] { StepFrames(3); });
        const CVector3 before = ball->GetPosition();
        const float bystanderBefore = bystander->GetPosition().y;

        way.apply(ball->GetBody());
        const std::vector<std::string> printed = Console([&] { StepFrames(1); });
        console.insert(console.end(), printed.begin(), printed.end());
        expectedPutBack += 1;
        expectedFailedSteps += way.stepFails ? 1 : 0;
        EXPECT_EQ(expectedPutBack, world.GetBodiesPutBack()) << way.name;
        EXPECT_EQ(expectedFailedSteps, world.GetFailedSteps()) << way.name;
        // Back where the last step left it, at rest (and then stepped once from there).
        const CVector3 position = ball->GetPosition();
        const CVector3 velocity = GetBodyLinearVelocity(ball->GetBody());
        EXPECT_EQ(before.x, position.x) << way.name;
        EXPECT_EQ(before.z, position.z) << way.name;
        EXPECT_NEAR(before.y - (way.beforeStep ? kFallDistance : 0.0f), position.y, 1e-5) << way.name;
        EXPECT_EQ(0.0f, velocity.x) << way.name;
        EXPECT_NEAR(way.beforeStep ? -kFallSpeed : 0.0f, velocity.y, 1e-6) << way.name;
        const dReal* spin = dBodyGetAngularVel(ball->GetBody());
        EXPECT_TRUE(spin[0] == 0 && spin[1] == 0 && spin[2] == 0) << way.name;
        const dReal* q = dBodyGetQuaternion(ball->GetBody());
        EXPECT_NEAR(1.0, q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1e-9) << way.name;

        Console([&] { StepFrames(10); });
        EXPECT_LT(ball->GetPosition().y, before.y) << way.name << ": it falls again";
        EXPECT_TRUE(std::isfinite(ball->GetPosition().x)) << way.name;
        EXPECT_LT(bystander->GetPosition().y, bystanderBefore) << way.name << ": the rest of the world steps on";
        EXPECT_EQ(expectedPutBack, world.GetBodiesPutBack()) << way.name << ": once put back, it stays sound";
        ball->Kill();
        CPhysicsSpace::Get().DeleteDeadObjects();
    }
    EXPECT_EQ(1, CountLines(console, "ERROR: Physics: a body of a test::CProbeObject went non-finite"))
        << "one line for the kind, however often";

    // Bodies go with the world: their objects first.
    bystander->Kill();
    CPhysicsSpace::Get().DeleteDeadObjects();
    const std::vector<std::string> shutdown = Console([] { CPhysicsWorld::Get().Shutdown(); });
    EXPECT_EQ(1, CountLines(shutdown, "ERROR: Physics: 3 more bodies went non-finite and were put back"));
    ASSERT_EQ(0, CPhysicsWorld::Get().Init()) << "the world restarts after steps ODE failed inside";
    EXPECT_EQ(0, world.GetBodiesPutBack());
    EXPECT_EQ(0, world.GetFailedSteps());
}

// A probe whose geometry is a space of two spheres on two bodies, with a third body
// hung from the second by a hinge and no geometry at all, as characters are built.
class CRigProbe : public CProbeObject
{
public:
    CRigProbe(Shape, const CVector3& position, bool) : CProbeObject(SPHERE, position)
    {
        dMass mass;
        SetMassSphere(&mass, 1.0f, 1.0f);
        m_second = CPhysicsWorld::Get().CreateBody(mass, position.x + 3, position.y, position.z);
        m_hung = CPhysicsWorld::Get().CreateBody(mass, position.x + 3, position.y - 3, position.z);
        m_secondGeom = CreateSphereGeom(1.0f, &m_info);
        SetGeomBody(m_secondGeom, m_second);
        dSpaceID space = CreateSimpleSpace();
        SpaceAddGeom(m_geom, space);
        SpaceAddGeom(m_secondGeom, space);
        m_geom = reinterpret_cast<dGeomID>(space);
        dJointID hinge = CPhysicsWorld::Get().CreateJoint(m_second, m_hung, JOINT_HINGE);
        dJointSetHingeAnchor(hinge, position.x + 3, position.y - 1.5, position.z);
        dJointSetHingeAxis(hinge, 0, 0, 1);
    }
    ~CRigProbe() override
    {
        // The space goes with its spheres; the bodies and their hinge with the world.
        CPhysicsSpace::Get().RemoveObject(this);
        dSpaceDestroy(reinterpret_cast<dSpaceID>(m_geom));
        m_geom = nullptr;
    }

    dBodyID m_second = nullptr;
    dBodyID m_hung = nullptr;
    dGeomID m_secondGeom = nullptr;
};

TEST_F(OdeFailureTest, BodiesOnAnObjectsGeometriesAndJointsAreWatchedToo)
{
    CRigProbe* rig = MakeAs<CRigProbe>(Shape::SPHERE, {0, 50, 0});
    Console([&] { StepFrames(2); });
    const CVector3 second = GetBodyPosition(rig->m_second);
    const CVector3 hung = GetBodyPosition(rig->m_hung);

    dBodySetLinearVel(rig->m_second, NAN, 0, 0);
    dBodySetPosition(rig->m_hung, 0, NAN, 0);
    const std::vector<std::string> console = Console([&] { StepFrames(1); });
    EXPECT_EQ(2, CPhysicsWorld::Get().GetBodiesPutBack());
    EXPECT_NEAR(second.x, GetBodyPosition(rig->m_second).x, 1e-3);
    EXPECT_NEAR(second.y, GetBodyPosition(rig->m_second).y, 1e-2);
    EXPECT_NEAR(hung.y, GetBodyPosition(rig->m_hung).y, 1e-2);
    EXPECT_EQ(1, CountLines(console, "went non-finite"));
    Console([&] { StepFrames(10); });
    EXPECT_TRUE(std::isfinite(GetBodyPosition(rig->GetBody()).y)) << "the hinge did not carry NaN to the rest";
    EXPECT_LT(GetBodyPosition(rig->m_hung).y, hung.y);
}

TEST_F(OdeFailureTest, AStepThatFailsTenThousandTimesCostsNoMemory)
{
    CPhysicsWorld& world = CPhysicsWorld::Get();
    CProbeObject* ball = Make(Shape::SPHERE, {0, 50, 0});
    Make(Shape::BOX, {0, 48.6f, 0}); // touching it, so the step has contacts and an island to work on
    long long bytes = 0;
    std::size_t blocks = 0;
    long residentKB = 0;
    Console([&] {
        for (int i = 1; i <= 10000; ++i) {
            dBodySetAngularVel(ball->GetBody(), 1e200, 0, 0);
            world.Advance(CPhysicsWorld::kSubStep);
            if (i == 100) {
                bytes = ode_memory::LiveBytes();
                blocks = ode_memory::MachineryBlocks();
                residentKB = test::ResidentKB();
            }
        }
    });
    EXPECT_EQ(10000, world.GetFailedSteps());
    EXPECT_EQ(bytes, ode_memory::LiveBytes()) << "what ODE holds after 100 failures and after 10,000";
    EXPECT_EQ(blocks, ode_memory::MachineryBlocks());
    if (test::ResidentSizeIsMeaningful()) {
        EXPECT_LT(test::ResidentKB() - residentKB, 1024) << "resident memory stays flat";
    }
    // The world still steps, and steps soundly, once nothing breaks it.
    dBodySetAngularVel(ball->GetBody(), 0, 0, 0);
    Console([&] { StepFrames(10); });
    EXPECT_EQ(10000, world.GetFailedSteps());
}

} // namespace
