#pragma once

#include <ode/ode.h>

// A geometry bounded by six planes (a, b, c, d each; inside is a x + b y + c z + d > 0), used to
// ask the collision space what the camera sees. It "touches" any geometry whose bounding box is
// not wholly outside one plane and overlaps the frustum's own box; it never fills contact records.
// A space walk offers its near callback only the geometries the frustum touches.

// Registers the frustum class with ODE; its class number. Call once after ODE starts.
int RegisterFrustumClass();
// A new frustum geometry in no space holding the 24 plane numbers; owned by the caller (DestroyGeom).
// Bounded, its box is the one round the corners of the region the planes enclose, so a space skips
// whatever lies beyond it; unbounded (or when the planes enclose no bounded region) the box is
// infinite and every geometry goes to the plane test. Null without planes or before the class is
// registered.
dGeomID CreateFrustumGeom(const float* planes, bool bounded = true);
// 1 when the box (min x, max x, min y, max y, min z, max z) is not wholly outside one of the six
// planes, else 0. A corner exactly on a plane counts as outside.
int FrustumTouchesBox(const float* planes, const dReal* aabb);
// Writes into aabb the box round the corners of the region the six planes enclose, a little
// widened against rounding; false (aabb infinite) when the planes are not finite or enclose no
// bounded region.
bool FrustumCornerBox(const float* planes, dReal* aabb);
