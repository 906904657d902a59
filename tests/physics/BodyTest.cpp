// The body, mass and joint-parameter wrappers, with the engine's axis and
// quaternion conventions at the ODE boundary.

#include "PhysicsFixture.h"

#include "physics/Joint.h"

#include <cmath>

namespace {

// Checks the wrappers by writing through them and reading back, often through ODE's own calls or
// raw dMass fields, so that a swapped argument or component shows up. Tests that need a valid body
// take a unit-mass sphere at (1, 2, 3) from NewBody. The caller owns that body and destroys it at
// the end of the test.
class BodyTest : public test::CPhysicsTest
{
protected:
    dBodyID NewBody()
    {
        dMass mass;
        SetMassSphere(&mass, 1, 1);
        return CPhysicsWorld::Get().CreateBody(mass, 1, 2, 3);
    }
};

TEST_F(BodyTest, ForwardIsLocalXAndUpIsLocalYInWorldSpace)
{
    dBodyID body = NewBody();
    EXPECT_EQ(CVector3(1, 2, 3), GetBodyPosition(body));
    const CQuaternion identity = GetBodyRotation(body);
    EXPECT_EQ(0.0f, identity.x);
    EXPECT_EQ(0.0f, identity.y);
    EXPECT_EQ(0.0f, identity.z);
    EXPECT_EQ(1.0f, identity.w);

    // 90 degrees about +Y: ODE (w, x, y, z) = (cos 45, 0, sin 45, 0).
    SetBodyRotation(body, CQuaternion(0, std::sin(float(M_PI) / 4), 0, std::cos(float(M_PI) / 4)));
    // ODE keeps w first, while CQuaternion takes it last, so w is expected in q[0] and y in q[2].
    const dReal* q = dBodyGetQuaternion(body);
    EXPECT_NEAR(std::cos(M_PI / 4), q[0], 1e-6);
    EXPECT_NEAR(std::sin(M_PI / 4), q[2], 1e-6);
    // A quarter turn about +Y carries local (1, 0, 0) to (0, 0, -1), and leaves up unchanged
    // because it is the turning axis.
    const CVector3 forward = GetBodyForward(body);
    EXPECT_NEAR(0.0f, forward.x, 1e-6);
    EXPECT_NEAR(-1.0f, forward.z, 1e-6);
    const CVector3 up = GetBodyUp(body);
    EXPECT_NEAR(1.0f, up.y, 1e-6);

    SetBodyLinearVelocity(body, {4, 5, 6});
    EXPECT_EQ(CVector3(4, 5, 6), GetBodyLinearVelocity(body));
    dBodyDestroy(body);
}

TEST_F(BodyTest, MassesTakeTheTotalAndTheCylinderDirectionLast)
{
    dMass capsule;
    SetMassCappedCylinder(&capsule, 10, 0.5f, 2, 2);
    EXPECT_DOUBLE_EQ(10.0, capsule.mass);
    // Along y: the moment about y is the smallest.
    EXPECT_LT(capsule.I[5], capsule.I[0]);
    EXPECT_DOUBLE_EQ(capsule.I[0], capsule.I[10]);

    dMass box;
    SetMassBox(&box, 3, 1, 2, 3);
    EXPECT_DOUBLE_EQ(3.0, box.mass);
    ClearMass(&box);
    EXPECT_DOUBLE_EQ(0.0, box.mass);
}

TEST_F(BodyTest, AMassWithANonFiniteInertiaOrCentreMakesNoBody)
{
    // A box of NaN size has a total mass of 1 but NaN moments, which dMassCheck lets through;
    // every step of such a body fails inside ODE.
    dMass box;
    SetMassBox(&box, 1, 1, 1, std::nanf(""));
    EXPECT_EQ(nullptr, CPhysicsWorld::Get().CreateBody(box, 0, 0, 0));

    dMass sphere;
    SetMassSphere(&sphere, 1, 1);
    // Mass and moments stay finite here, so the refusal can come only from the centre; resetting
    // it below makes the same mass acceptable.
    sphere.c[1] = INFINITY;
    EXPECT_EQ(nullptr, CPhysicsWorld::Get().CreateBody(sphere, 0, 0, 0));
    sphere.c[1] = 0;
    dBodyID body = CPhysicsWorld::Get().CreateBody(sphere, 0, 0, 0);
    EXPECT_NE(nullptr, body);
    dBodyDestroy(body);
}

TEST_F(BodyTest, AngularMotorStopsGoToTheirAxesAndStopThreeIsAnnounced)
{
    dBodyID first = NewBody();
    dJointID motor = CPhysicsWorld::Get().CreateJoint(first, nullptr, JOINT_AMOTOR);
    ASSERT_NE(nullptr, motor);
    dJointSetAMotorNumAxes(motor, 3);
    // Each stop gets a different value, so one written to the wrong axis or side fails the reads
    // below.
    SetAMotorHiStop1(motor, 0.1f);
    SetAMotorLoStop2(motor, -0.2f);
    SetAMotorHiStop3(motor, 0.3f);
    testing::internal::CaptureStdout();
    SetAMotorLoStop3(motor, -0.5f);
    // Repeating the same value shows that each call prints, not just a change.
    SetAMotorLoStop3(motor, -0.5f);
    EXPECT_EQ("Set AMotor lo stop 3 to -0.5\nSet AMotor lo stop 3 to -0.5\n", testing::internal::GetCapturedStdout());
    EXPECT_FLOAT_EQ(0.1f, float(dJointGetAMotorParam(motor, dParamHiStop)));
    EXPECT_FLOAT_EQ(-0.2f, float(dJointGetAMotorParam(motor, dParamLoStop2)));
    EXPECT_FLOAT_EQ(0.3f, float(dJointGetAMotorParam(motor, dParamHiStop3)));
    EXPECT_FLOAT_EQ(-0.5f, float(dJointGetAMotorParam(motor, dParamLoStop3)));
    EXPECT_EQ(nullptr, CPhysicsWorld::Get().CreateJoint(first, nullptr, 3)) << "an unknown kind makes nothing";
    // Destroying a body only detaches its joints in ODE, so the motor needs its own call.
    DestroyJoint(motor);
    dBodyDestroy(first);
}

} // namespace
