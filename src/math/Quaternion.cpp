/*
 * Quaternion arithmetic for rotations: ODE builds one from an axis and angle, and the product and
 * conjugate combine to turn vectors.
 */
#include "math/Quaternion.h"

#include <ode/ode.h>

#include <algorithm>
#include <cmath>

CQuaternion CQuaternion::FromAxisAngle(const CVector3& axis, float angle)
{
    dQuaternion q;
    dQFromAxisAndAngle(q, axis.x, axis.y, axis.z, angle);
    return FromODE(q);
}

// Order matters: the product turns a vector by o first, then by this.
CQuaternion CQuaternion::operator*(const CQuaternion& o) const
{
    const CVector3 v1(x, y, z), v2(o.x, o.y, o.z);
    const CVector3 v = v1 * o.w + v2 * w + v1.Cross(v2);
    return {v.x, v.y, v.z, w * o.w - v1.Dot(v2)};
}

CQuaternion CQuaternion::Conjugate() const
{
    return {-x, -y, -z, w};
}

void CQuaternion::ToAxisAngle(CVector3& axis, float& angle) const
{
    axis = CVector3(x, y, z);
    if (x == 0.0f && y == 0.0f && z == 0.0f) {
        angle = 0.0f;
        return;
    }
    // Rounding can push w a hair past 1; acos would give NaN there.
    angle = 2.0f * std::acos(std::clamp(w, -1.0f, 1.0f));
}

// The half angle is used because q acts on both sides of v. The axis must have unit length, as it
// is not normalised here. A quarter turn about (0, 1, 0) takes (1, 0, 0) to (0, 0, -1).
CVector3 CQuaternion::RotateVector(const CVector3& v, const CVector3& axis, float angle)
{
    const float s = std::sin(angle * 0.5f);
    const CQuaternion q(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
    const CQuaternion r = q * CQuaternion(v.x, v.y, v.z, 0.0f) * q.Conjugate();
    return {r.x, r.y, r.z};
}
