/*
 * Checks how a camera turns a projection and a model-view matrix into six world-space planes.
 * Helpers build the matrices in OpenGL's layout, so no OpenGL context is needed, and
 * ExtractFrustum reads them and fills frustumPlanes. The tests go from an orthographic box, whose
 * planes can be read off its bounds, to a perspective at the origin, and then to a moved and
 * turned eye. A plane is a, b, c, d with a unit normal that points inwards, so a*x + b*y + c*z + d
 * is the signed distance of a point and is positive inside.
 */
#include "game/Object.h"
#include "render/CameraView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

namespace {

using Matrix = std::array<float, 16>; // column-major, as OpenGL hands it out
using Plane = std::array<float, 4>;

class CStillObject : public CObject
{
public:
    void Draw() override {}
    dGeomID GetGeom() override { return nullptr; }
    dBodyID GetBody() override { return nullptr; }
};

// The matrix gluPerspective multiplies in.
Matrix Perspective(float fovYDegrees, float aspect, float zNear, float zFar)
{
    // Half the angle in radians: degrees * pi / 180 / 2. For 60 degrees f is 1 / tan(30 degrees),
    // about 1.732.
    const float f = 1.0f / std::tan(fovYDegrees * std::numbers::pi_v<float> / 360.0f);
    Matrix m{};
    m[0] = f / aspect;
    m[5] = f;
    m[10] = (zFar + zNear) / (zNear - zFar);
    m[11] = -1.0f;
    m[14] = 2.0f * zFar * zNear / (zNear - zFar);
    return m;
}

// The matrix glOrtho multiplies in.
Matrix Ortho(float l, float r, float b, float t, float n, float f)
{
    Matrix m{};
    m[0] = 2.0f / (r - l);
    m[5] = 2.0f / (t - b);
    m[10] = -2.0f / (f - n);
    m[12] = -(r + l) / (r - l);
    m[13] = -(t + b) / (t - b);
    m[14] = -(f + n) / (f - n);
    m[15] = 1.0f;
    return m;
}

Matrix Identity()
{
    Matrix m{};
    m[0] = m[5] = m[10] = m[15] = 1.0f;
    return m;
}

// The view gluLookAt gives for an eye looking along +X with +Y up, as the engine's camera does.
Matrix LookAlongX(const CVector3& eye)
{
    // Rows: camera right (world +Z), camera up (world +Y), camera back (world -X).
    Matrix m{};
    // Column-major storage puts row r, column c at m[c * 4 + r], so m[8] is row 0, column 2. With
    // the eye at (10, 0, 0) the point (100, 0, 0) gets z = -100 + 10 = -90, which is 90 units in
    // front.
    m[8] = 1.0f;
    m[5] = 1.0f;
    m[2] = -1.0f;
    m[12] = -eye.z;
    m[13] = -eye.y;
    m[14] = eye.x;
    m[15] = 1.0f;
    return m;
}

float Side(const float* plane, const CVector3& p)
{
    return plane[0] * p.x + plane[1] * p.y + plane[2] * p.z + plane[3];
}

// The order must match the PLANE_ indices, as the names are looked up by them.
const char* const kPlaneNames[] = {"right", "left", "bottom", "top", "far", "near"};

// The tolerance is 0.001 for values up to 1 and grows with larger ones, so a far distance of 1500
// may be off by 1.5.
void ExpectPlanes(const CCameraView& camera, const Plane (&expected)[6])
{
    for (int i = 0; i < CCameraView::PLANE_COUNT; ++i) {
        SCOPED_TRACE(kPlaneNames[i]);
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(expected[i][c], camera.frustumPlanes[i][c], 1e-3f * std::max(1.0f, std::fabs(expected[i][c])))
                << "component " << c;
    }
}

TEST(CameraViewTest, ANullOwnerIsRefused)
{
    // Caught by hand because the message is checked as well as the type; FAIL also leaves the test
    // if the constructor returns.
    try {
        CCameraView camera(nullptr);
        FAIL() << "constructed without owner";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string("Invalid params!"), error.what());
    }

    CStillObject owner;
    const CCameraView camera(&owner);
    EXPECT_EQ(&owner, camera.owner);
    EXPECT_EQ(CVector3(0, 0, 0), camera.position);
    EXPECT_EQ(CVector3(1, 0, 0), camera.forward);
    EXPECT_EQ(CVector3(0, 1, 0), camera.up);
    for (const auto& plane : camera.frustumPlanes)
        for (float value : plane)
            EXPECT_EQ(0.0f, value);
}

TEST(CameraViewTest, OrthographicPlanesAreTheBoxFacesInRightLeftBottomTopFarNearOrder)
{
    // Every bound differs so that a swapped plane or sign cannot go unnoticed.
    CStillObject owner;
    CCameraView camera(&owner);
    // The eye looks along -z, so near 1 and far 10 bound z to -10 < z < -1. That makes the far
    // plane z + 10 > 0 and the near plane -z - 1 > 0.
    const Matrix projection = Ortho(-2, 4, -1, 3, 1, 10);
    const Matrix modelView = Identity();
    EXPECT_EQ(0, camera.ExtractFrustum(projection.data(), modelView.data()));
    ExpectPlanes(camera, {{-1, 0, 0, 4}, {1, 0, 0, 2}, {0, 1, 0, 1}, {0, -1, 0, 3}, {0, 0, 1, 10}, {0, 0, -1, -1}});
}

TEST(CameraViewTest, PerspectivePlanesOfTheStartupProjectionAreNormalised)
{
    CStillObject owner;
    CCameraView camera(&owner);
    const Matrix projection = Perspective(60, 4.0f / 3.0f, 0.5f, 1500);
    const Matrix modelView = Identity();
    camera.ExtractFrustum(projection.data(), modelView.data());

    // Side planes of a 60 degree vertical, 4:3 field of view through the eye.
    const float f = 1.0f / std::tan(std::numbers::pi_v<float> / 6);
    // The side planes pass through the eye, so their d is 0. With f = 1.732 the top plane's length
    // is sqrt(3 + 1) = 2, which gives the normal (0, -0.866, -0.5).
    const float fx = f / (4.0f / 3.0f);
    const float lx = std::sqrt(fx * fx + 1), ly = std::sqrt(f * f + 1);
    ExpectPlanes(camera, {{-fx / lx, 0, -1 / lx, 0},
                          {fx / lx, 0, -1 / lx, 0},
                          {0, f / ly, -1 / ly, 0},
                          {0, -f / ly, -1 / ly, 0},
                          {0, 0, 1, 1500},
                          {0, 0, -1, -0.5f}});
    for (const auto& plane : camera.frustumPlanes)
        EXPECT_NEAR(1.0f, std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]), 1e-5f);
}

TEST(CameraViewTest, PlanesFollowTheViewTransformIntoTheWorld)
{
    CStillObject owner;
    CCameraView camera(&owner);
    const Matrix projection = Perspective(60, 4.0f / 3.0f, 0.5f, 1500);
    const Matrix modelView = LookAlongX({10, 0, 0});
    camera.ExtractFrustum(projection.data(), modelView.data());

    EXPECT_NEAR(1.0f, camera.frustumPlanes[CCameraView::PLANE_NEAR][0], 1e-4f);
    EXPECT_NEAR(-10.5f, camera.frustumPlanes[CCameraView::PLANE_NEAR][3], 1e-3f);
    EXPECT_NEAR(-1.0f, camera.frustumPlanes[CCameraView::PLANE_FAR][0], 1e-4f);
    // The wide tolerance is needed because the far plane rests on the small difference between 1
    // and about 1.00067 in the projection, where float rounding weighs heavily.
    EXPECT_NEAR(1510.0f, camera.frustumPlanes[CCameraView::PLANE_FAR][3], 0.5f);

    constexpr unsigned kRight = 1u << CCameraView::PLANE_RIGHT, kLeft = 1u << CCameraView::PLANE_LEFT,
                       kBottom = 1u << CCameraView::PLANE_BOTTOM, kTop = 1u << CCameraView::PLANE_TOP,
                       kFar = 1u << CCameraView::PLANE_FAR, kNear = 1u << CCameraView::PLANE_NEAR;
    // 90 units ahead the view is about 69 units wide to each side and 52 up and down.
    const struct
    {
        CVector3 point;
        unsigned outside; // bit i set: the point is beyond plane i
    } cases[] = {
        {{100, 0, 0}, 0},
        {{100, 40, 60}, 0},
        {{1000, -300, -400}, 0},
        {{11, 0, 0}, 0},
        {{10.2f, 0, 0}, kNear},
        // Behind the eye the four side planes, which meet at the eye, exclude it too.
        {{5, 0, 0}, kNear | kRight | kLeft | kBottom | kTop},
        {{1600, 0, 0}, kFar},
        {{100, 0, 80}, kRight},
        {{100, 0, -80}, kLeft},
        {{100, 60, 0}, kTop},
        {{100, -60, 0}, kBottom},
    };
    // Each point is held against all six planes, so one that a wrong plane shuts out fails as
    // surely as one that is let through.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.point);
        for (int i = 0; i < CCameraView::PLANE_COUNT; ++i) {
            if (c.outside & (1u << i))
                EXPECT_LT(Side(camera.frustumPlanes[i], c.point), 0.0f) << kPlaneNames[i];
            else
                EXPECT_GT(Side(camera.frustumPlanes[i], c.point), 0.0f) << kPlaneNames[i];
        }
    }
}

} // namespace
