/*
 * Checks vector and quaternion arithmetic against hand-worked tables and against ODE's own
 * axis-angle functions. The two ExpectNear overloads compare results component by component with
 * one shared tolerance. Quaternions here keep x, y, z before w, and the tests pin that order
 * before the conversions to and from ODE rely on it. The last test builds on the others: it joins
 * FromAxisAngle, the product and Conjugate, and holds the result against two RotateVector calls.
 */
#include "math/Quaternion.h"
#include "math/Vector3.h"

#include <gtest/gtest.h>
#include <ode/ode.h>

#include <cmath>
#include <numbers>
#include <sstream>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// Absolute, not relative: near 48, the largest vector component in the product table, neighbouring
// floats are about 4e-6 apart, so little more than two rounding steps fit.
constexpr float kTolerance = 1e-5f;

// A braced first argument has no type of its own; the type of the second argument picks the
// overload.
void ExpectNear(const CVector3& expected, const CVector3& actual)
{
    EXPECT_NEAR(expected.x, actual.x, kTolerance);
    EXPECT_NEAR(expected.y, actual.y, kTolerance);
    EXPECT_NEAR(expected.z, actual.z, kTolerance);
}

// Compares signs too, so q and -q count as different although they describe the same rotation.
void ExpectNear(const CQuaternion& expected, const CQuaternion& actual)
{
    EXPECT_NEAR(expected.x, actual.x, kTolerance);
    EXPECT_NEAR(expected.y, actual.y, kTolerance);
    EXPECT_NEAR(expected.z, actual.z, kTolerance);
    EXPECT_NEAR(expected.w, actual.w, kTolerance);
}

// Swapping the operands flips the sign, as the paired rows show. For (2, 3, 4) x (5, 6, 7), x is
// 3*7 - 4*6 = -3 and y is 4*5 - 2*7 = 6. Parallel vectors give zero.
TEST(Vector3Test, CrossFollowsTheRightHandRuleInThisTimesOtherOrder)
{
    const struct
    {
        CVector3 a, b, expected;
    } cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
        {{2, 3, 4}, {5, 6, 7}, {-3, 6, -3}},
        {{2, 3, 4}, {4, 6, 8}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        // ExpectNear reports its own source position on failure, so the trace is what tells which
        // row failed.
        SCOPED_TRACE(::testing::Message() << c.a << " x " << c.b);
        ExpectNear(c.expected, c.a.Cross(c.b));
    }
}

TEST(Vector3Test, LengthNormalizeAndDistance)
{
    // A 3-4-5 triangle: the length is sqrt(9 + 16) = 5, which makes the unit vector (0.6, 0,
    // -0.8).
    CVector3 v(3, 0, -4);
    EXPECT_FLOAT_EQ(5.0f, v.Length());
    const CVector3 copy = v.Normalized();
    // The copying form must leave its source alone.
    EXPECT_EQ(CVector3(3, 0, -4), v);
    ExpectNear({0.6f, 0.0f, -0.8f}, copy);
    v.Normalize();
    ExpectNear({0.6f, 0.0f, -0.8f}, v);
    EXPECT_NEAR(1.0f, v.Length(), kTolerance);

    // 3*3 + 4*4 + 0 = 25, and swapping the two points must not change it.
    EXPECT_FLOAT_EQ(25.0f, CVector3(1, 2, 3).DistanceSquared({4, 6, 3}));
    EXPECT_FLOAT_EQ(25.0f, CVector3(4, 6, 3).DistanceSquared({1, 2, 3}));
    EXPECT_FLOAT_EQ(0.0f, CVector3(1, 2, 3).DistanceSquared({1, 2, 3}));
    EXPECT_FLOAT_EQ(32.0f, CVector3(1, 2, 3).Dot({4, 5, 6}));
}

// The stream's default of six significant digits shapes the text: 1234567 is rounded to
// 1.23457e+06, and 1e6 already needs seven digits and so turns to exponent form.
TEST(Vector3Test, WritesParenthesisedCommaSeparatedComponents)
{
    const struct
    {
        CVector3 v;
        const char* text;
    } cases[] = {
        {{0, 0, 0}, "(0, 0, 0)"},
        {{1, -2.5f, 0.125f}, "(1, -2.5, 0.125)"},
        {{1e6f, 1234567.0f, -0.001f}, "(1e+06, 1.23457e+06, -0.001)"},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        out << c.v;
        EXPECT_EQ(c.text, out.str());
    }
}

TEST(Vector3Test, RotateAppliesAnOdeRowMajorMatrixWithPaddedRows)
{
    // The fourth entry of each row is padding; garbage there must not leak into the result.
    const float m[12] = {0, -1, 0, 99, 1, 0, 0, 99, 0, 0, 1, 99};
    // Row times vector: row 0 gives -1*2 = -2, row 1 gives 1 and row 2 gives 3. A padding value of
    // 99 taken into a sum would be far outside the tolerance.
    ExpectNear({-2, 1, 3}, CVector3::Rotate(m, CVector3(1, 2, 3)));

    const struct
    {
        CVector3 axis;
        float angle;
        CVector3 v;
    } cases[] = {
        {{0, 1, 0}, kPi / 2, {1, 0, 0}},
        {{0, 0, 1}, kPi / 3, {1, 2, 3}},
        {{1, 1, 0}, 2.0f, {0, 0, 5}},
        {{-1, 2, 0.5f}, -0.7f, {3, -1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "axis " << c.axis << " angle " << c.angle);
        dMatrix3 r;
        dRFromAxisAndAngle(r, c.axis.x, c.axis.y, c.axis.z, c.angle);
        // ODE normalises the axis itself, so RotateVector gets the unit form to make both sides
        // turn about the same axis.
        ExpectNear(CQuaternion::RotateVector(c.v, c.axis.Normalized(), c.angle), CVector3::Rotate(r, c.v));
    }
}

// The default is not the identity, which is (0, 0, 0, 1). Read as a rotation, w = cos(angle / 2) =
// 0 makes it a half turn about Y.
TEST(QuaternionTest, DefaultIsTheVectorPartYWithZeroW)
{
    const CQuaternion q;
    EXPECT_EQ(0.0f, q.x);
    EXPECT_EQ(1.0f, q.y);
    EXPECT_EQ(0.0f, q.z);
    EXPECT_EQ(0.0f, q.w);
}

// With (1, 2, 3, 4) * (5, 6, 7, 8), w is 4*8 - (5 + 12 + 21) = -6. The vector part is (28, 40, 52)
// plus the cross product (-4, 8, -4); swapping the operands negates only that cross product,
// giving (32, 32, 56).
TEST(QuaternionTest, ProductIsTheHamiltonProductInOperandOrder)
{
    const CQuaternion i(1, 0, 0, 0), j(0, 1, 0, 0), k(0, 0, 1, 0), one(0, 0, 0, 1);
    const struct
    {
        CQuaternion a, b, expected;
    } cases[] = {
        {i, j, k},
        {j, i, {0, 0, -1, 0}},
        {j, k, i},
        {k, j, {-1, 0, 0, 0}},
        {i, i, {0, 0, 0, -1}},
        {one, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {{1, 2, 3, 4}, {5, 6, 7, 8}, {24, 48, 48, -6}},
        {{5, 6, 7, 8}, {1, 2, 3, 4}, {32, 32, 56, -6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "(" << c.a.x << ", " << c.a.y << ", " << c.a.z << ", " << c.a.w
                                          << ") * (" << c.b.x << ", " << c.b.y << ", " << c.b.z << ", " << c.b.w
                                          << ")");
        ExpectNear(c.expected, c.a * c.b);
    }

    const CQuaternion q(1, -2, 3, 4);
    ExpectNear({-1, 2, -3, 4}, q.Conjugate());
    // The vector parts cancel and w becomes the squared length, 1 + 4 + 9 + 16 = 30, so the
    // conjugate is an inverse only for unit quaternions.
    ExpectNear({0, 0, 0, 30}, q * q.Conjugate());
}

// The components hold half the angle: a quarter turn about Z gives sin and cos of 45 degrees, both
// sqrt(0.5). The axis (1, 2, 2) has length 3, hence the divisions by 3.
TEST(QuaternionTest, FromAxisAngleMatchesOdeWithTheVectorPartFirst)
{
    const struct
    {
        CVector3 axis;
        float angle;
        CQuaternion expected;
    } cases[] = {
        // ODE normalises the axis, so its length must not matter.
        {{0, 0, 2}, kPi / 2, {0, 0, std::sqrt(0.5f), std::sqrt(0.5f)}},
        {{3, 0, 0}, kPi, {1, 0, 0, 0}},
        {{0, -1, 0}, kPi / 3, {0, -0.5f, 0, std::sqrt(0.75f)}},
        {{1, 2, 2}, 1.0f, {std::sin(0.5f) / 3, 2 * std::sin(0.5f) / 3, 2 * std::sin(0.5f) / 3, std::cos(0.5f)}},
        // A zero axis has no direction: ODE gives the identity rotation.
        {{0, 0, 0}, 1.0f, {0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "axis " << c.axis << " angle " << c.angle);
        const CQuaternion q = CQuaternion::FromAxisAngle(c.axis, c.angle);
        ExpectNear(c.expected, q);

        // ODE stores w first. As q has already been matched with the table, a wrong order in
        // either FromODE or ToODE shows here instead of cancelling out.
        dQuaternion ode;
        dQFromAxisAndAngle(ode, c.axis.x, c.axis.y, c.axis.z, c.angle);
        ExpectNear(CQuaternion::FromODE(ode), q);
        dQuaternion back;
        q.ToODE(back);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(ode[i], back[i], kTolerance) << i;
    }
}

// The axis comes back unnormalised, with length sin(angle / 2): a turn of 1.2 yields (0, 0, sin
// 0.6). Callers that need a unit axis must normalise it and allow for zero length.
TEST(QuaternionTest, ToAxisAngleReturnsTheRawVectorPartAndTwiceAcosW)
{
    const struct
    {
        CQuaternion q;
        CVector3 axis;
        float angle;
    } cases[] = {
        {CQuaternion::FromAxisAngle({0, 0, 5}, 1.2f), {0, 0, std::sin(0.6f)}, 1.2f},
        {{0, 1, 0, 0}, {0, 1, 0}, kPi},
        {{0, 0, 0, 1}, {0, 0, 0}, 0.0f},
        // A zero vector part means no rotation, whatever w says.
        {{0, 0, 0, 0}, {0, 0, 0}, 0.0f},
        {{0, 0, 0, -1}, {0, 0, 0}, 0.0f},
        // Rounding can leave w just above 1.
        {{1e-4f, 0, 0, 1.0000001f}, {1e-4f, 0, 0}, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "(" << c.q.x << ", " << c.q.y << ", " << c.q.z << ", " << c.q.w << ")");
        // Both outputs start at 9, so a row fails if ToAxisAngle leaves either one unwritten.
        CVector3 axis(9, 9, 9);
        float angle = 9;
        c.q.ToAxisAngle(axis, angle);
        ExpectNear(c.axis, axis);
        // acos of a value above 1 is NaN, and EXPECT_NEAR fails on NaN, so the row with w just
        // above 1 cannot pass by accident.
        EXPECT_NEAR(c.angle, angle, kTolerance);
    }
}

// Axes are unit length in this table. The last row turns by 120 degrees about the diagonal, which
// carries X to Y.
TEST(QuaternionTest, RotateVectorTurnsCounterClockwiseAboutTheAxis)
{
    const struct
    {
        CVector3 v, axis;
        float angle;
        CVector3 expected;
    } cases[] = {
        {{1, 0, 0}, {0, 1, 0}, kPi / 2, {0, 0, -1}},
        {{1, 0, 0}, {0, 1, 0}, -kPi / 2, {0, 0, 1}},
        {{1, 0, 0}, {0, 0, 1}, kPi / 2, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, kPi / 2, {0, 0, 1}},
        {{2, 3, 4}, {0, 0, 1}, kPi, {-2, -3, 4}},
        {{2, 3, 4}, {0, 1, 0}, 0.0f, {2, 3, 4}},
        {{1, 0, 0}, {std::sqrt(1.0f / 3), std::sqrt(1.0f / 3), std::sqrt(1.0f / 3)}, 2 * kPi / 3, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.v << " about " << c.axis << " by " << c.angle);
        ExpectNear(c.expected, CQuaternion::RotateVector(c.v, c.axis, c.angle));
    }
}

// The axes differ and rotations about them do not commute, so composing in the wrong order gives
// another vector.
TEST(QuaternionTest, ProductComposesRotationsRightOperandFirst)
{
    const CVector3 v(1, 2, 3);
    const CVector3 a(0, 1, 0), b(1, 0, 0);
    const float angleA = 0.9f, angleB = -0.4f;
    const CQuaternion both = CQuaternion::FromAxisAngle(a, angleA) * CQuaternion::FromAxisAngle(b, angleB);
    // The vector travels as a quaternion with w = 0 through q * v * conjugate(q); both factors are
    // unit length, so the conjugate undoes the product.
    const CQuaternion r = both * CQuaternion(v.x, v.y, v.z, 0) * both.Conjugate();
    const CVector3 expected = CQuaternion::RotateVector(CQuaternion::RotateVector(v, b, angleB), a, angleA);
    ExpectNear(expected, CVector3(r.x, r.y, r.z));
}

} // namespace
