/*
 * Converts between the engine's vectors and quaternions and ODE's arrays, and takes a body's
 * joints down before the body itself.
 */
#include "physics/Body.h"

#include "physics/Joint.h"

#include <vector>

void ClearMass(dMass* mass)
{
    dMassSetZero(mass);
}

void SetMassSphere(dMass* mass, float totalMass, float radius)
{
    dMassSetSphereTotal(mass, totalMass, radius);
}

// ODE wants the direction before radius and length, unlike this signature.
void SetMassCappedCylinder(dMass* mass, float totalMass, float radius, float length, int direction)
{
    dMassSetCapsuleTotal(mass, totalMass, direction, radius, length);
}

void SetMassCylinder(dMass* mass, float totalMass, float radius, float length, int direction)
{
    dMassSetCylinderTotal(mass, totalMass, direction, radius, length);
}

void SetMassBox(dMass* mass, float totalMass, float lx, float ly, float lz)
{
    dMassSetBoxTotal(mass, totalMass, lx, ly, lz);
}

namespace {

// ODE's dReal may be float or double, hence the explicit narrowing.
CVector3 ToVector(const dReal* v)
{
    return {float(v[0]), float(v[1]), float(v[2])};
}

} // namespace

CVector3 GetBodyPosition(dBodyID body)
{
    return ToVector(dBodyGetPosition(body));
}

void SetBodyPosition(dBodyID body, const CVector3& p)
{
    dBodySetPosition(body, p.x, p.y, p.z);
}

CVector3 GetBodyLinearVelocity(dBodyID body)
{
    return ToVector(dBodyGetLinearVel(body));
}

void SetBodyLinearVelocity(dBodyID body, const CVector3& v)
{
    dBodySetLinearVel(body, v.x, v.y, v.z);
}

CQuaternion GetBodyRotation(dBodyID body)
{
    return CQuaternion::FromODE(dBodyGetQuaternion(body));
}

void SetBodyRotation(dBodyID body, const CQuaternion& rotation)
{
    dQuaternion q;
    rotation.ToODE(q);
    dBodySetQuaternion(body, q);
}

// Rotates the local axis by the body's rotation matrix, so the result has unit length.
CVector3 GetBodyForward(dBodyID body)
{
    return CVector3::Rotate(dBodyGetRotation(body), CVector3(1, 0, 0));
}

CVector3 GetBodyUp(dBodyID body)
{
    return CVector3::Rotate(dBodyGetRotation(body), CVector3(0, 1, 0));
}

bool AreBodiesConnected(dBodyID a, dBodyID b)
{
    return dAreConnected(a, b) != 0;
}

void DestroyBody(dBodyID body)
{
    if (body == nullptr)
        return;
    // The joints are gathered first because destroying one removes it from the body's list and
    // shifts the indices still to be visited. Contact joints are left out, as their group frees
    // them.
    std::vector<dJointID> joints;
    for (int i = 0, n = dBodyGetNumJoints(body); i < n; ++i)
        if (dJointGetType(dBodyGetJoint(body, i)) != dJointTypeContact)
            joints.push_back(dBodyGetJoint(body, i));
    for (dJointID joint : joints)
        DestroyJoint(joint);
    // ODE detaches the joints that remain, so a contact joint does not keep pointing at the freed
    // body.
    dBodyDestroy(body);
}
