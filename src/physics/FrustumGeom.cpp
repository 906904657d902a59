#include "physics/FrustumGeom.h"

#include "physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kPlaneFloats = 24;

// The class data: the planes as the camera gave them, then the box the space sees.
struct SFrustumData
{
    float planes[kPlaneFloats];
    dReal box[6];
};

struct SFrustumVec
{
    double x, y, z;
};

double FrustumDot(const SFrustumVec& a, const SFrustumVec& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

SFrustumVec FrustumCross(const SFrustumVec& a, const SFrustumVec& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

void SetInfiniteBox(dReal* aabb)
{
    for (int i = 0; i < 6; ++i)
        aabb[i] = (i % 2) ? dInfinity : -dInfinity;
}

// The region is unbounded when some direction r leaves every plane's value from falling
// (n · r >= 0 for every normal n). Such directions form a cone; if it holds more than the zero
// vector it has an edge on two of the planes (along the cross product of their normals) or all
// normals lie in one plane. Tested with a margin, so a nearly unbounded region counts as unbounded.
bool EnclosesBoundedRegion(const SFrustumVec* normals)
{
    bool independent = false;
    for (int i = 0; i < 6; ++i)
        for (int j = i + 1; j < 6; ++j) {
            const SFrustumVec edge = FrustumCross(normals[i], normals[j]);
            const double length = std::sqrt(FrustumDot(edge, edge));
            if (!(length > 1e-9))
                continue;
            independent = true;
            for (const double sign : {1.0, -1.0}) {
                bool escapes = true;
                for (int k = 0; k < 6 && escapes; ++k)
                    escapes = sign * FrustumDot(normals[k], edge) >= -1e-6 * length;
                if (escapes)
                    return false;
            }
        }
    return independent;
}

} // namespace

bool FrustumCornerBox(const float* planes, dReal* aabb)
{
    SetInfiniteBox(aabb);
    SFrustumVec normals[6];
    double offsets[6];
    for (int p = 0; p < 6; ++p) {
        const float* plane = planes + p * 4;
        for (int i = 0; i < 4; ++i)
            if (!std::isfinite(plane[i]))
                return false;
        const SFrustumVec n{plane[0], plane[1], plane[2]};
        const double length = std::sqrt(FrustumDot(n, n));
        if (!(length > 0.0))
            return false;
        normals[p] = {n.x / length, n.y / length, n.z / length};
        offsets[p] = plane[3] / length;
    }
    if (!EnclosesBoundedRegion(normals))
        return false;

    // A bounded region is the hull of its corners, and every corner lies on three of the planes:
    // every meeting point of three planes that no plane leaves outside (give or take rounding) goes
    // into the box. A point let in by the margin only makes the box larger.
    double low[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL};
    double high[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    bool found = false;
    for (int i = 0; i < 6; ++i)
        for (int j = i + 1; j < 6; ++j)
            for (int k = j + 1; k < 6; ++k) {
                const SFrustumVec jk = FrustumCross(normals[j], normals[k]);
                const double det = FrustumDot(normals[i], jk);
                if (std::fabs(det) < 1e-9)
                    continue;
                // n_i . x = -d_i for the three planes, by Cramer's rule.
                const SFrustumVec ki = FrustumCross(normals[k], normals[i]);
                const SFrustumVec ij = FrustumCross(normals[i], normals[j]);
                const double s = -1.0 / det;
                const SFrustumVec corner{s * (offsets[i] * jk.x + offsets[j] * ki.x + offsets[k] * ij.x),
                                  s * (offsets[i] * jk.y + offsets[j] * ki.y + offsets[k] * ij.y),
                                  s * (offsets[i] * jk.z + offsets[j] * ki.z + offsets[k] * ij.z)};
                const double scale = 1.0 + std::fabs(corner.x) + std::fabs(corner.y) + std::fabs(corner.z);
                bool inside = true;
                for (int p = 0; p < 6 && inside; ++p)
                    inside = FrustumDot(normals[p], corner) + offsets[p] >= -1e-5 * scale;
                if (!inside)
                    continue;
                found = true;
                const double xyz[3] = {corner.x, corner.y, corner.z};
                for (int a = 0; a < 3; ++a) {
                    low[a] = std::min(low[a], xyz[a] - 1e-5 * scale);
                    high[a] = std::max(high[a], xyz[a] + 1e-5 * scale);
                }
            }
    if (!found)
        return false;
    for (int a = 0; a < 3; ++a) {
        aabb[2 * a] = dReal(low[a]);
        aabb[2 * a + 1] = dReal(high[a]);
    }
    return true;
}

namespace {

int CollideFrustum(dGeomID o1, dGeomID o2, int, dContactGeom*, int)
{
    const int frustumClass = CPhysicsWorld::Get().GetFrustumClass();
    dGeomID frustum = dGeomGetClass(o1) == frustumClass ? o1 : o2;
    dGeomID other = frustum == o1 ? o2 : o1;
    dReal aabb[6];
    dGeomGetAABB(other, aabb);
    const auto* data = static_cast<const SFrustumData*>(dGeomGetClassData(frustum));
    return FrustumTouchesBox(data->planes, aabb);
}

void FrustumBox(dGeomID frustum, dReal aabb[6])
{
    std::memcpy(aabb, static_cast<const SFrustumData*>(dGeomGetClassData(frustum))->box, sizeof(dReal) * 6);
}

// ODE asks this before any near callback, with the other geometry's bounding box: what lies
// outside the view is dropped there, before the callback and the collider's dispatch cost anything.
int TestBoxAgainstFrustum(dGeomID frustum, dGeomID, dReal aabb[6])
{
    return FrustumTouchesBox(static_cast<const SFrustumData*>(dGeomGetClassData(frustum))->planes, aabb);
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
    frustumClass.bytes = sizeof(SFrustumData);
    frustumClass.collider = &SelectCollider;
    // The box round the corners lets the quad-tree skip whole cells. It also drops a large box that
    // reaches across a plane beside a corner without touching the corners' box: no such box is
    // wholly outside one plane, but none of it lies inside the frustum, so nothing of it is seen.
    frustumClass.aabb = &FrustumBox;
    frustumClass.aabb_test = &TestBoxAgainstFrustum;
    frustumClass.dtor = nullptr;
    return dCreateGeomClass(&frustumClass);
}

dGeomID CreateFrustumGeom(const float* planes, bool bounded)
{
    const int frustumClass = CPhysicsWorld::Get().GetFrustumClass();
    if (planes == nullptr || frustumClass < 0)
        return nullptr;
    dGeomID geom = dCreateGeom(frustumClass);
    auto* data = static_cast<SFrustumData*>(dGeomGetClassData(geom));
    std::memcpy(data->planes, planes, sizeof(data->planes));
    if (!bounded || !FrustumCornerBox(planes, data->box))
        SetInfiniteBox(data->box);
    return geom;
}
