// What DrawVisible draws, through the quad-tree space, beside the plain plane test of every
// listed object's bounding box.

#include "PhysicsFixture.h"

#include "physics/FrustumGeom.h"
#include "render/CameraView.h"

#include <cmath>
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

// The six inward planes of a view from eye along forward: half-angles given by their tangents.
void ViewPlanes(const CVector3& eye, const CVector3& forward, float tanX, float tanY, float nearest, float farthest,
                float (*planes)[4])
{
    const CVector3 f = Unit(forward);
    const CVector3 side = Unit(Cross(f, {0, 1, 0}));
    const CVector3 up = Cross(side, f);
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

TEST_F(CullingTest, DrawVisibleDrawsWhatThePlaneTestOfEveryObjectFinds)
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

    int drawnInAll = 0;
    for (int pose = 0; pose < 40; ++pose) {
        const CVector3 eye(across(random), height(random), across(random));
        const CVector3 forward(unit(random), 0.5f * unit(random), unit(random));
        // Short and long views, narrow and wide: far planes cut through many boxes.
        const float farthest = pose % 2 ? 300.0f : 1500.0f;
        const float wide = pose % 3 == 0 ? 2.0f : 0.6f;
        ViewPlanes(eye, forward, wide, 0.6f * wide, 0.5f, farthest, camera->frustumPlanes);

        for (CProbeObject* object : objects)
            object->draws = 0;
        ASSERT_EQ(0, CPhysicsSpace::Get().DrawVisible());
        std::set<CObject*> expected;
        for (CObject* object : CPhysicsSpace::Get().GetObjects()) {
            dReal aabb[6];
            dGeomGetAABB(object->GetGeom(), aabb);
            if (FrustumTouchesBox(&camera->frustumPlanes[0][0], aabb))
                expected.insert(object);
        }
        std::set<CObject*> drawn;
        for (CProbeObject* object : objects) {
            ASSERT_LE(object->draws, 1) << "pose " << pose;
            if (object->draws == 1)
                drawn.insert(object);
        }
        EXPECT_EQ(expected, drawn) << "pose " << pose;
        EXPECT_EQ(expected.size(), CPhysicsSpace::Get().GetDrawnCount());
        drawnInAll += int(drawn.size());
    }
    EXPECT_GT(drawnInAll, 400) << "the poses see a good part of the world";
}

} // namespace
