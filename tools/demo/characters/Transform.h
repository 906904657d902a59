#pragma once

#include "MD3Writer.h"

// Vectors and rigid transforms for posing the demo figures, in the engine's own axes:
// x forward, y up, z to the right.
namespace figure {

using md3::SVec3;

SVec3 operator+(const SVec3& a, const SVec3& b);
SVec3 operator-(const SVec3& a, const SVec3& b);
SVec3 operator*(const SVec3& a, float s);
float Dot(const SVec3& a, const SVec3& b);
SVec3 Cross(const SVec3& a, const SVec3& b);
float Length(const SVec3& a);
// a scaled to length 1; fallback when a has no length.
SVec3 Normalized(const SVec3& a, const SVec3& fallback = {0, 1, 0});
// a + (b - a) * t.
SVec3 Mix(const SVec3& a, const SVec3& b, float t);

// A rotation followed by a move: a point p lands on axes[0] * p.x + axes[1] * p.y +
// axes[2] * p.z + origin. The axes are the images of x, y and z, which is also how an
// MD3 tag stores its rotation.
struct STransform
{
    SVec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    SVec3 origin;

    SVec3 Apply(const SVec3& p) const;
    // A direction turned by the rotation alone.
    SVec3 Turn(const SVec3& d) const;
    // This transform after inner: inner's output is this one's input.
    STransform operator*(const STransform& inner) const;
    // The transform that undoes this one (the axes must be orthonormal).
    STransform Inverse() const;
};

STransform Translation(const SVec3& offset);
// Rotations by angle radians about one axis, counter-clockwise looking down the axis.
STransform RotationX(float angle);
STransform RotationY(float angle);
STransform RotationZ(float angle);
// Turn (roll about x, yaw about y, pitch about z) applied as yaw * pitch * roll: the
// pitch (positive lifts +x toward +y) acts in the plane the yaw has chosen.
STransform Rotation(const SVec3& turn);
// A frame at origin whose -y axis points along down (the way limbs hang) and whose x axis
// is as near as possible to front.
STransform LimbFrame(const SVec3& origin, const SVec3& down, const SVec3& front);

} // namespace figure
