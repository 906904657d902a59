#pragma once

#include <ode/ode.h>

// A geometry bounded by six planes (a, b, c, d each; inside is a x + b y + c z + d > 0), used to
// ask the collision space what the camera sees. It "touches" any geometry whose bounding box is
// not wholly outside one plane; it never fills contact records. A space walk offers its near
// callback only the geometries the frustum touches.

// Registers the frustum class with ODE; its class number. Call once after ODE starts.
int RegisterFrustumClass();
// A new frustum geometry in no space holding the 24 plane numbers; owned by the caller (DestroyGeom).
// Null without planes or before the class is registered.
dGeomID CreateFrustumGeom(const float* planes);
// 1 when the box (min x, max x, min y, max y, min z, max z) is not wholly outside one of the six
// planes, else 0. A corner exactly on a plane counts as outside.
int FrustumTouchesBox(const float* planes, const dReal* aabb);
