#include "physics/FrustumGeom.h"

#include "physics/PhysicsWorld.h"

#include <cstring>

namespace {

constexpr int kPlaneFloats = 24;

int CollideFrustum(dGeomID o1, dGeomID o2, int, dContactGeom*, int)
{
    const int frustumClass = CPhysicsWorld::Get().GetFrustumClass();
    dGeomID frustum = dGeomGetClass(o1) == frustumClass ? o1 : o2;
    dGeomID other = frustum == o1 ? o2 : o1;
    dReal aabb[6];
    dGeomGetAABB(other, aabb);
    const auto* planes = static_cast<const float*>(dGeomGetClassData(frustum));
    return FrustumTouchesBox(planes, aabb);
}

// ODE asks this before any near callback, with the other geometry's bounding box: what lies
// outside the view is dropped there, before the callback and the collider's dispatch cost anything.
int TestBoxAgainstFrustum(dGeomID frustum, dGeomID, dReal aabb[6])
{
    return FrustumTouchesBox(static_cast<const float*>(dGeomGetClassData(frustum)), aabb);
}

dColliderFn* SelectCollider(int)
{
    return &CollideFrustum;
}

} // namespace

int FrustumTouchesBox(const float* planes, const dReal* box)
{
    for (int p = 0; p < 6; ++p) {
        const float* plane = planes + p * 4;
        bool outside = true;
        for (int corner = 0; corner < 8 && outside; ++corner) {
            const dReal x = box[(corner & 1) ? 1 : 0];
            const dReal y = box[(corner & 2) ? 3 : 2];
            const dReal z = box[(corner & 4) ? 5 : 4];
            if (plane[0] * x + plane[1] * y + plane[2] * z + plane[3] > 0)
                outside = false;
        }
        if (outside)
            return 0;
    }
    return 1;
}

int RegisterFrustumClass()
{
    dGeomClass frustumClass{};
    frustumClass.bytes = kPlaneFloats * sizeof(float);
    frustumClass.collider = &SelectCollider;
    // Not the box around the eight corners: a large box can reach across the far plane beside a
    // corner without overlapping that box and still not lie wholly outside any one plane, and it
    // must be drawn all the same. The test above prunes instead, one geometry at a time.
    frustumClass.aabb = &dInfiniteAABB;
    frustumClass.aabb_test = &TestBoxAgainstFrustum;
    frustumClass.dtor = nullptr;
    return dCreateGeomClass(&frustumClass);
}

dGeomID CreateFrustumGeom(const float* planes)
{
    const int frustumClass = CPhysicsWorld::Get().GetFrustumClass();
    if (planes == nullptr || frustumClass < 0)
        return nullptr;
    dGeomID geom = dCreateGeom(frustumClass);
    std::memcpy(dGeomGetClassData(geom), planes, kPlaneFloats * sizeof(float));
    return geom;
}
