#pragma once

#include "math/Quaternion.h"
#include "math/Vector3.h"

#include <ode/ode.h>

// Thin wrappers over ODE masses and bodies, in the engine's own types. An
// object's forward direction is its body's local +X axis and its up direction
// the local +Y axis.

void ClearMass(dMass* mass);
void SetMassSphere(dMass* mass, float totalMass, float radius);
// direction: 1 = x, 2 = y, 3 = z.
void SetMassCappedCylinder(dMass* mass, float totalMass, float radius, float length, int direction);
void SetMassCylinder(dMass* mass, float totalMass, float radius, float length, int direction);
void SetMassBox(dMass* mass, float totalMass, float lx, float ly, float lz);

CVector3 GetBodyPosition(dBodyID body);
void SetBodyPosition(dBodyID body, const CVector3& position);
CVector3 GetBodyLinearVelocity(dBodyID body);
void SetBodyLinearVelocity(dBodyID body, const CVector3& velocity);
CQuaternion GetBodyRotation(dBodyID body);
void SetBodyRotation(dBodyID body, const CQuaternion& rotation);
// The body's local +X axis in world space.
CVector3 GetBodyForward(dBodyID body);
// The body's local +Y axis in world space.
CVector3 GetBodyUp(dBodyID body);
// True when a joint (contact joints included) links the two bodies.
bool AreBodiesConnected(dBodyID a, dBodyID b);
// Destroys every joint attached to body (their script handles read null; contact joints stay with
// their group) and then the body; does nothing for null.
void DestroyBody(dBodyID body);
