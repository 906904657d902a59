// What DrawVisible draws, through the quad-tree space, beside the plain plane test of every
// listed object's bounding box and an exact test of each box against the frustum's solid.

#include "PhysicsFixture.h"

#include "physics/FrustumGeom.h"
#include "render/CameraView.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>

namespace {

using test::CProbeObject;
using Shape = CProbeObject::EShape;

CVector3 Cross(const CVector3& a, const CVector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

CVector3 Unit(const CVector3& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / length, v.y / length, v.z / length};
}

float Dot(const CVector3& a, const CVector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// A view from eye along f: half-angles given by their tangents, near and far distances.
struct SView
{
    CVector3 eye, f, side, up;
    float tanX, tanY, nearest, farthest;

    SView(const CVector3& at, const CVector3& forward, float tx, float ty, float n, float fa)
        : eye(at), f(Unit(forward)), side(Unit(Cross(f, {0, 1, 0}))), up(Cross(side, f)), tanX(tx), tanY(ty),
          nearest(n), farthest(fa)
    {
    }

    std::vector<CVector3> Corners() const
    {
        std::vector<CVector3> corners;
        for (float d : {nearest, farthest})
            for (float s : {-1.0f, 1.0f})
                for (float t : {-1.0f, 1.0f})
                    corners.push_back(eye + (f + side * (s * tanX) + up * (t * tanY)) * d);
        return corners;
    }
};

// Whether the box reaches more than a hair into the view's solid: no axis separates the two
// (the box's axes, the solid's face normals, and each box axis crossed with each solid edge).
bool BoxEntersView(const dReal* box, const SView& view)
{
    const std::vector<CVector3> corners = view.Corners();
    std::vector<CVector3> axes = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, view.f};
    const CVector3 edges[] = {view.side, view.up, corners[4] - corners[0], corners[5] - corners[1],
                              corners[6] - corners[2], corners[7] - corners[3]};
    for (int e = 2; e < 6; ++e) {
        axes.push_back(Cross(edges[e], view.side));
        axes.push_back(Cross(edges[e], view.up));
    }
    for (int a = 0; a < 3; ++a)
        for (const CVector3& edge : edges)
            axes.push_back(Cross(axes[a], edge));
    for (const CVector3& axis : axes) {
        if (Dot(axis, axis) < 1e-8f)
            continue;
        const CVector3 n = Unit(axis);
        float viewLow = std::numeric_limits<float>::max(), viewHigh = -viewLow;
        for (const CVector3& c : corners) {
            viewLow = std::min(viewLow, Dot(n, c));
            viewHigh = std::max(viewHigh, Dot(n, c));
        }
        const float centre = Dot(n, {float(box[0] + box[1]) / 2, float(box[2] + box[3]) / 2, float(box[4] + box[5]) / 2});
        const float reach = std::fabs(n.x) * float(box[1] - box[0]) / 2 + std::fabs(n.y) * float(box[3] - box[2]) / 2 +
                            std::fabs(n.z) * float(box[5] - box[4]) / 2;
        constexpr float kHair = 0.01f;
        if (centre + reach < viewLow + kHair || centre - reach > viewHigh - kHair)
            return false;
    }
    return true;
}

// The six inward planes of the view.
void ViewPlanes(const SView& view, float (*planes)[4])
{
    const CVector3& eye = view.eye;
    const CVector3& f = view.f;
    const CVector3& side = view.side;
    const CVector3& up = view.up;
    const float tanX = view.tanX, tanY = view.tanY, nearest = view.nearest, farthest = view.farthest;
    const auto plane = [&](float (&out)[4], const CVector3& n, float offset) {
        const CVector3 u = Unit(n);
        out[0] = u.x, out[1] = u.y, out[2] = u.z;
        out[3] = -(u.x * eye.x + u.y * eye.y + u.z * eye.z) + offset;
    };
    const auto mix = [](const CVector3& a, float k, const CVector3& b) {
        return CVector3(a.x + k * b.x, a.y + k * b.y, a.z + k * b.z);
    };
    plane(planes[0], mix(side, tanX, f), 0);           // left
    plane(planes[1], mix(side * -1.0f, tanX, f), 0);   // right
    plane(planes[2], mix(up, tanY, f), 0);             // bottom
    plane(planes[3], mix(up * -1.0f, tanY, f), 0);     // top
    plane(planes[4], f, -nearest);
    plane(planes[5], f * -1.0f, farthest);
}

class CullingTest : public test::CPhysicsTest
{
};

// Pruned by the box round the frustum, the pass draws a part of what the plane test lets through,
// and never leaves out a box that reaches into the frustum.
TEST_F(CullingTest, DrawVisibleDrawsEveryBoxInTheViewAndNothingThePlaneTestRejects)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> across(0.0f, 2560.0f);
    std::uniform_real_distribution<float> height(-100.0f, 200.0f);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    // Mostly small props, some boxes long enough to reach across a plane beside the frustum's
    // corners, and a few that sit outside the quad-tree's area; some fall and turn.
    const float sizes[] = {1.0f, 3.0f, 40.0f, 400.0f};
    std::vector<CProbeObject*> objects;
    for (int i = 0; i < 600; ++i) {
        const float size = sizes[i % 4 == 3 ? (i / 4) % 4 : i % 2];
        const CVector3 at(across(random) * (i % 50 == 0 ? 3.0f : 1.0f), height(random), across(random));
        objects.push_back(Make(i % 3 == 0 ? Shape::SPHERE : Shape::BOX, at, i % 5 == 0, size));
    }
    StepFrames(3);
    CCameraView* camera = objects.front()->AttachCamera();

    int drawnInAll = 0, prunedInAll = 0, inViewInAll = 0;
    for (int pose = 0; pose < 40; ++pose) {
        const CVector3 eye(across(random), height(random), across(random));
        const CVector3 forward(unit(random), 0.5f * unit(random), unit(random));
        // Short and long views, narrow and wide: far planes cut through many boxes.
        const float farthest = pose % 2 ? 300.0f : 1500.0f;
        const float wide = pose % 3 == 0 ? 2.0f : 0.6f;
        const SView view(eye, forward, wide, 0.6f * wide, 0.5f, farthest);
        ViewPlanes(view, camera->frustumPlanes);

        for (CProbeObject* object : objects)
            object->draws = 0;
        ASSERT_EQ(0, CPhysicsSpace::Get().DrawVisible());
        std::set<CObject*> passPlanes, inView;
        for (CObject* object : CPhysicsSpace::Get().GetObjects()) {
            dReal aabb[6];
            dGeomGetAABB(object->GetGeom(), aabb);
            if (FrustumTouchesBox(&camera->frustumPlanes[0][0], aabb))
                passPlanes.insert(object);
            if (BoxEntersView(aabb, view))
                inView.insert(object);
        }
        std::set<CObject*> drawn;
        for (CProbeObject* object : objects) {
            ASSERT_LE(object->draws, 1) << "pose " << pose;
            if (object->draws == 1)
                drawn.insert(object);
        }
        for (CObject* object : inView)
            EXPECT_EQ(1u, drawn.count(object)) << "pose " << pose << ": an object in view is left out";
        for (CObject* object : drawn)
            EXPECT_EQ(1u, passPlanes.count(object)) << "pose " << pose << ": drawn though outside a plane";
        EXPECT_EQ(drawn.size(), CPhysicsSpace::Get().GetDrawnCount());
        drawnInAll += int(drawn.size());
        prunedInAll += int(passPlanes.size() - drawn.size());
        inViewInAll += int(inView.size());
    }
    EXPECT_GT(inViewInAll, 400) << "the poses see a good part of the world";
    EXPECT_GT(prunedInAll, 0) << "some boxes across a plane beside the frustum's corners are left out";
    EXPECT_GE(drawnInAll, inViewInAll);
}

// The box the space sees is the one round the view's corners when the planes enclose a bounded
// solid, and infinite (every geometry goes to the plane test) when they do not.
TEST_F(CullingTest, TheFrustumsBoxHoldsItsCornersOrIsInfinite)
{
    const SView view({100, 20, -30}, {1, -0.3f, 0.4f}, 0.77f, 0.58f, 0.5f, 1500.0f);
    float planes[6][4];
    ViewPlanes(view, planes);
    const auto boxOf = [](const float (*p)[4], bool bounded) {
        std::vector<dReal> box(6);
        dGeomID frustum = CreateFrustumGeom(&p[0][0], bounded);
        dGeomGetAABB(frustum, box.data());
        dGeomDestroy(frustum);
        return box;
    };

    const std::vector<dReal> box = boxOf(planes, true);
    dReal tight[6] = {dInfinity, -dInfinity, dInfinity, -dInfinity, dInfinity, -dInfinity};
    for (const CVector3& c : view.Corners()) {
        const float xyz[3] = {c.x, c.y, c.z};
        for (int a = 0; a < 3; ++a) {
            tight[2 * a] = std::min<dReal>(tight[2 * a], xyz[a]);
            tight[2 * a + 1] = std::max<dReal>(tight[2 * a + 1], xyz[a]);
        }
    }
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(i % 2 ? box[i] >= tight[i] : box[i] <= tight[i]) << i << ": " << box[i] << " / " << tight[i];
        EXPECT_NEAR(tight[i], box[i], 0.1) << i;
    }

    // Planes that enclose no bounded solid, or are no planes at all.
    float zero[6][4] = {};
    float noFar[6][4];
    std::copy(&planes[0][0], &planes[0][0] + 24, &noFar[0][0]);
    for (int i = 0; i < 4; ++i)
        noFar[5][i] = planes[4][i]; // the far plane turned into a second near plane
    float nan[6][4];
    std::copy(&planes[0][0], &planes[0][0] + 24, &nan[0][0]);
    nan[2][1] = std::nanf("");
    float flat[6][4]; // two planes facing each other with nothing between them
    std::copy(&planes[0][0], &planes[0][0] + 24, &flat[0][0]);
    for (int i = 0; i < 4; ++i)
        flat[5][i] = -planes[4][i] - (i == 3 ? 1.0f : 0.0f);
    const struct
    {
        const char* name;
        const float (*planes)[4];
        bool bounded;
    } unboundedCases[] = {
        {"asked unbounded", planes, false}, {"all zero", zero, true}, {"no far plane", noFar, true},
        {"not a number", nan, true},        {"empty", flat, true},
    };
    for (const auto& c : unboundedCases) {
        const std::vector<dReal> infinite = boxOf(c.planes, c.bounded);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(i % 2 ? dInfinity : -dInfinity, infinite[i]) << c.name << " " << i;
    }
}

} // namespace
