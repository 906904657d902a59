/*
 * Supplies the vector arithmetic and the rigid transforms that pose the figures. The rotation
 * builders start from the default identity axes and replace just the two that move; operator*
 * chains transforms, and LimbFrame builds a frame from two directions. Inverse relies on the axes
 * staying at right angles and of unit length.
 */
#include "Transform.h"

#include <cmath>

namespace figure {

SVec3 operator+(const SVec3& a, const SVec3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

SVec3 operator-(const SVec3& a, const SVec3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

SVec3 operator*(const SVec3& a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}

float Dot(const SVec3& a, const SVec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

SVec3 Cross(const SVec3& a, const SVec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Length(const SVec3& a)
{
    return std::sqrt(Dot(a, a));
}

SVec3 Normalized(const SVec3& a, const SVec3& fallback)
{
    const float length = Length(a);
    // The threshold avoids dividing by almost nothing; fallback is returned as it is, not scaled.
    return length > 1e-6f ? a * (1.0f / length) : fallback;
}

SVec3 Mix(const SVec3& a, const SVec3& b, float t)
{
    return a + (b - a) * t;
}

SVec3 STransform::Apply(const SVec3& p) const
{
    return Turn(p) + origin;
}

SVec3 STransform::Turn(const SVec3& d) const
{
    return axes[0] * d.x + axes[1] * d.y + axes[2] * d.z;
}

// The axes are directions and only turn, while inner's origin is a point and is moved too.
STransform STransform::operator*(const STransform& inner) const
{
    STransform out;
    for (int i = 0; i < 3; ++i)
        out.axes[i] = Turn(inner.axes[i]);
    out.origin = Apply(inner.origin);
    return out;
}

STransform STransform::Inverse() const
{
    // The inverse of an orthonormal rotation is its transpose: its axes become the rows.
    STransform out;
    out.axes[0] = {axes[0].x, axes[1].x, axes[2].x};
    out.axes[1] = {axes[0].y, axes[1].y, axes[2].y};
    out.axes[2] = {axes[0].z, axes[1].z, axes[2].z};
    // Needs the transposed axes set above. A pure move by (1, 2, 3) gives (-1, -2, -3).
    out.origin = out.Turn(origin) * -1.0f;
    return out;
}

STransform Translation(const SVec3& offset)
{
    STransform out;
    out.origin = offset;
    return out;
}

STransform RotationX(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    STransform out;
    // A quarter turn takes y to z and z to -y.
    out.axes[1] = {0, c, s};
    out.axes[2] = {0, -s, c};
    return out;
}

STransform RotationY(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    STransform out;
    out.axes[0] = {c, 0, -s};
    out.axes[2] = {s, 0, c};
    return out;
}

STransform RotationZ(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    STransform out;
    out.axes[0] = {c, s, 0};
    out.axes[1] = {-s, c, 0};
    return out;
}

STransform Rotation(const SVec3& turn)
{
    // The rightmost factor acts first.
    return RotationY(turn.y) * RotationZ(turn.z) * RotationX(turn.x);
}

STransform LimbFrame(const SVec3& origin, const SVec3& down, const SVec3& front)
{
    STransform out;
    out.axes[1] = Normalized(down * -1.0f);
    // Removes the part of front that lies along the limb, leaving a vector at right angles to it.
    SVec3 x = front - out.axes[1] * Dot(front, out.axes[1]);
    // A limb pointing straight along front has no preferred twist; any side will do.
    if (Length(x) < 1e-4f)
        x = Cross(out.axes[1], {0, 0, 1});
    // Reached when the limb also lies along z; it can't then be parallel to x.
    if (Length(x) < 1e-4f)
        x = Cross(out.axes[1], {1, 0, 0});
    out.axes[0] = Normalized(x);
    // Already of unit length, as both factors are perpendicular unit vectors.
    out.axes[2] = Cross(out.axes[0], out.axes[1]);
    out.origin = origin;
    return out;
}

} // namespace figure
