#pragma once

#include "math/Vector3.h"

// A rotation as four floats, the vector part first (x, y, z) and w last. ODE
// keeps w first; code that talks to ODE reorders at the call.
class CQuaternion
{
public:
    float x = 0.0f, y = 1.0f, z = 0.0f, w = 0.0f;

    constexpr CQuaternion() = default;
    constexpr CQuaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    // The rotation by angle (radians) about axis; ODE normalises the axis (a zero axis gives the identity).
    static CQuaternion FromAxisAngle(const CVector3& axis, float angle);
    // The quaternion of an ODE (w, x, y, z) array.
    template <class Real>
    static CQuaternion FromODE(const Real* q)
    {
        return {float(q[1]), float(q[2]), float(q[3]), float(q[0])};
    }
    // Writes this rotation into an ODE (w, x, y, z) array.
    template <class Real>
    void ToODE(Real* q) const
    {
        q[0] = Real(w);
        q[1] = Real(x);
        q[2] = Real(y);
        q[3] = Real(z);
    }

    // The Hamilton product this * o.
    CQuaternion operator*(const CQuaternion& o) const;
    // (-x, -y, -z, w).
    CQuaternion Conjugate() const;
    // The vector part as axis (not normalised) and 2 acos(w) as angle; angle 0 for a zero vector part.
    void ToAxisAngle(CVector3& axis, float& angle) const;
    // v rotated by angle (radians) about axis: the vector part of q (v, 0) q*.
    static CVector3 RotateVector(const CVector3& v, const CVector3& axis, float angle);
};

// Radians to degrees, for OpenGL rotations.
constexpr float kRadiansToDegrees = 57.2957795f;
