#include "physics/DeferredTriMesh.h"

#include "physics/Geometry.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <limits>

namespace {

int deferredClass = -1;

// A deferred mesh's own storage inside its ODE geometry.
struct SDeferredMesh
{
    const float* vertices;
    const int* indices;
    int vertexCount;
    int indexCount;
    dReal box[6];
    dGeomID mesh; // null until first tested
};

SDeferredMesh& Deferred(dGeomID geom)
{
    return *static_cast<SDeferredMesh*>(dGeomGetClassData(geom));
}

bool IsDeferred(dGeomID geom)
{
    return deferredClass >= 0 && dGeomGetClass(geom) == deferredClass;
}

dGeomID BuiltMesh(dGeomID geom)
{
    SDeferredMesh& d = Deferred(geom);
    if (d.mesh == nullptr) {
        d.mesh = CreateTriMeshGeom(d.vertices, d.indices, d.vertexCount, d.indexCount, nullptr);
        if (d.mesh == nullptr)
            return nullptr;
        // A geometry in no space has its box worked out only when asked; the colliders may read it.
        dReal box[6];
        dGeomGetAABB(d.mesh, box);
    }
    dGeomSetData(d.mesh, dGeomGetData(geom));
    return d.mesh;
}

// Either side may be a deferred mesh (ODE hands a class's collider its own geometry first, but a
// class registered later may claim the pair): each is replaced by its built mesh, and the contacts
// name the geometries the caller passed.
int CollideDeferred(dGeomID o1, dGeomID o2, int flags, dContactGeom* contacts, int skip)
{
    const dGeomID a = IsDeferred(o1) ? BuiltMesh(o1) : o1;
    const dGeomID b = IsDeferred(o2) ? BuiltMesh(o2) : o2;
    // A mesh ODE would not build (its arrays were checked when the stand-in was made) meets nothing.
    if (a == nullptr || b == nullptr)
        return 0;
    const int count = dCollide(a, b, flags, contacts, skip);
    for (int i = 0; i < count; ++i) {
        auto* contact = reinterpret_cast<dContactGeom*>(reinterpret_cast<char*>(contacts) + std::ptrdiff_t(i) * skip);
        for (dGeomID* g : {&contact->g1, &contact->g2}) {
            if (*g == a)
                *g = o1;
            else if (*g == b)
                *g = o2;
        }
    }
    return count;
}

dColliderFn* SelectDeferredCollider(int)
{
    return &CollideDeferred;
}

void DeferredBox(dGeomID geom, dReal aabb[6])
{
    std::copy(std::begin(Deferred(geom).box), std::end(Deferred(geom).box), aabb);
}

void DestroyDeferred(dGeomID geom)
{
    DestroyGeom(Deferred(geom).mesh);
    Deferred(geom).mesh = nullptr;
}

} // namespace

void RegisterDeferredTriMeshClass()
{
    dGeomClass c{};
    c.bytes = sizeof(SDeferredMesh);
    c.collider = &SelectDeferredCollider;
    c.aabb = &DeferredBox;
    c.aabb_test = nullptr;
    c.dtor = &DestroyDeferred;
    deferredClass = dCreateGeomClass(&c);
}

void ForgetDeferredTriMeshClass()
{
    deferredClass = -1;
}

dGeomID CreateDeferredTriMeshGeom(const float* vertices, const int* indices, int vertexCount, int indexCount,
                                  CGeomInfo* info)
{
    // The checks the built mesh would make, made now: a mesh that cannot be built is refused here.
    indexCount -= indexCount % 3;
    if (deferredClass < 0 || vertices == nullptr || indices == nullptr || vertexCount < 1 || indexCount < 3 ||
        std::any_of(indices, indices + indexCount, [&](int i) { return i < 0 || i >= vertexCount; }))
        return nullptr;
    SDeferredMesh d{vertices, indices, vertexCount, indexCount, {}, nullptr};
    // As ODE works out a mesh's box at the origin: the vertices' extremes, their centre and
    // half-extents, the box from those.
    dReal low[3], high[3];
    std::fill(std::begin(low), std::end(low), std::numeric_limits<dReal>::infinity());
    std::fill(std::begin(high), std::end(high), -std::numeric_limits<dReal>::infinity());
    for (std::size_t v = 0; v < std::size_t(vertexCount); ++v)
        for (std::size_t axis = 0; axis < 3; ++axis) {
            const dReal value = vertices[v * 3 + axis];
            low[axis] = value < low[axis] ? value : low[axis];
            high[axis] = value > high[axis] ? value : high[axis];
        }
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const dReal centre = (low[axis] + high[axis]) * dReal(0.5);
        const dReal extent = high[axis] - centre;
        d.box[2 * axis] = centre - extent;
        d.box[2 * axis + 1] = centre + extent;
    }
    dGeomID geom = dCreateGeom(deferredClass);
    Deferred(geom) = d;
    dGeomSetData(geom, info);
    return geom;
}

bool IsDeferredTriMeshBuilt(dGeomID geom)
{
    return geom != nullptr && IsDeferred(geom) && Deferred(geom).mesh != nullptr;
}
