/*
 * Arithmetic on three-float vectors, with the length, distance and normalising methods built on
 * one another.
 */
#include "math/Vector3.h"

#include <cmath>

CVector3& CVector3::operator+=(const CVector3& o)
{
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
}

float CVector3::Length() const
{
    return std::sqrt(x * x + y * y + z * z);
}

void CVector3::Normalize()
{
    // The length is taken once, before x changes; measuring it again between the divisions would
    // mix scaled and unscaled components.
    const float length = Length();
    x /= length;
    y /= length;
    z /= length;
}

CVector3 CVector3::Normalized() const
{
    CVector3 copy = *this;
    copy.Normalize();
    return copy;
}

float CVector3::Dot(const CVector3& o) const
{
    return x * o.x + y * o.y + z * o.z;
}

CVector3 CVector3::Cross(const CVector3& o) const
{
    return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
}

float CVector3::DistanceSquared(const CVector3& o) const
{
    // Comparing squared distances avoids the square root: offsets of 3, 0 and 4 give 25.
    const CVector3 d = *this - o;
    return d.Dot(d);
}

bool CVector3::IsFinite() const
{
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}

std::ostream& operator<<(std::ostream& out, const CVector3& v)
{
    return out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
