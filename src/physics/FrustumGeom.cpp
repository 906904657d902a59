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
    frustumClass.aabb = &dInfiniteAABB;
    frustumClass.aabb_test = nullptr;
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
