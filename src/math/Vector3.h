#pragma once

#include <ostream>

// Three single-precision floats; positions, directions and forces in world
// units (y is up).
class CVector3
{
public:
    float x = 0.0f, y = 0.0f, z = 0.0f;

    constexpr CVector3() = default;
    constexpr CVector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    CVector3 operator+(const CVector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    CVector3 operator-(const CVector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    CVector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    CVector3& operator+=(const CVector3& o);
    bool operator==(const CVector3& o) const { return x == o.x && y == o.y && z == o.z; }

    // The Euclidean length.
    float Length() const;
    // Divides each component by the length, in place; a zero vector becomes NaN, callers guard it.
    void Normalize();
    // A normalised copy (same caveat as Normalize).
    CVector3 Normalized() const;
    // The dot product with o.
    float Dot(const CVector3& o) const;
    // this x o.
    CVector3 Cross(const CVector3& o) const;
    // The squared distance to o.
    float DistanceSquared(const CVector3& o) const;
    // True when every component is finite.
    bool IsFinite() const;

    // The product of an ODE 3x3 rotation matrix (three rows of four reals) with v.
    template <class Real>
    static CVector3 Rotate(const Real* m, const CVector3& v)
    {
        return {float(m[0] * v.x + m[1] * v.y + m[2] * v.z),
                float(m[4] * v.x + m[5] * v.y + m[6] * v.z),
                float(m[8] * v.x + m[9] * v.y + m[10] * v.z)};
    }
};

// Writes "(x, y, z)".
std::ostream& operator<<(std::ostream& out, const CVector3& v);
