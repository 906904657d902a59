/*
 * Makes ODE geometries from sizes, points and meshes, reads and sets their state, and destroys
 * them. The sphere, box, ray and mesh makers check their input before calling ODE and return null
 * for what they refuse, so callers must be ready for null. A geometry's user data slot holds a
 * CGeomInfo pointer, which GetGeomInfo casts back unchecked, so nothing else may be stored there.
 * A mesh is two ODE objects, geometry and data, and DestroyGeom frees both.
 */
#include "physics/Geometry.h"

#include "physics/GeomInfo.h"

#include <cmath>

dSpaceID CreateSimpleSpace()
{
    // ODE turns cleanup on for a new space: destroying it destroys the geometries still inside, so
    // one meant for DestroyGeom has to go before its space.
    return dSimpleSpaceCreate(nullptr);
}

void SpaceAddGeom(dGeomID geom, dSpaceID space)
{
    dSpaceAdd(space, geom);
}

namespace {

// ODE aborts the process on a negative or NaN size; such sizes come from files and scripts.
bool IsUsableSize(float size)
{
    // Zero passes; NaN and both infinities fail the first test.
    return std::isfinite(size) && size >= 0.0f;
}

// ODE aborts on a mesh without triangles and reads past the vertices for an index out of range.
bool IsUsableMesh(const float* vertices, const int* indices, int vertexCount, int indexCount)
{
    if (vertices == nullptr || indices == nullptr || vertexCount < 1 || indexCount < 3)
        return false;
    // With 4 vertices, indices 0 to 3 pass and 4 is refused.
    for (int i = 0; i < indexCount; ++i)
        if (indices[i] < 0 || indices[i] >= vertexCount)
            return false;
    return true;
}

dGeomID MakeTriMesh(const float* vertices, const float* normals, const int* indices, int vertexCount, int indexCount,
                    CGeomInfo* info)
{
    // 8 indices become 6, two triangles; 2 become 0, which the check below refuses.
    indexCount -= indexCount % 3; // a trailing partial triangle is not a triangle
    if (!IsUsableMesh(vertices, indices, vertexCount, indexCount))
        return nullptr;
    // Made only after the check, so a refusal leaves no data behind to free.
    dTriMeshDataID data = dGeomTriMeshDataCreate();
    if (normals != nullptr)
        dGeomTriMeshDataBuildSingle1(data, vertices, 3 * sizeof(float), vertexCount, indices, indexCount,
                                     3 * sizeof(int), normals);
    else
        dGeomTriMeshDataBuildSingle(data, vertices, 3 * sizeof(float), vertexCount, indices, indexCount,
                                    3 * sizeof(int));
    dGeomID geom = dCreateTriMesh(nullptr, data, nullptr, nullptr, nullptr);
    dGeomSetData(geom, info);
    return geom;
}

} // namespace

dGeomID CreateTriMeshGeom(const float* vertices, const int* indices, int vertexCount, int indexCount, CGeomInfo* info)
{
    return MakeTriMesh(vertices, nullptr, indices, vertexCount, indexCount, info);
}

dGeomID CreateTriMeshGeomWithNormals(const float* vertices, const float* normals, const int* indices, int vertexCount,
                                     int indexCount, CGeomInfo* info)
{
    return MakeTriMesh(vertices, normals, indices, vertexCount, indexCount, info);
}

dGeomID CreateSphereGeom(float radius, CGeomInfo* info)
{
    if (!IsUsableSize(radius))
        return nullptr;
    dGeomID geom = dCreateSphere(nullptr, radius);
    if (info != nullptr)
        dGeomSetData(geom, info);
    return geom;
}

dGeomID CreateBoxGeom(float lx, float ly, float lz, CGeomInfo* info)
{
    if (!IsUsableSize(lx) || !IsUsableSize(ly) || !IsUsableSize(lz))
        return nullptr;
    dGeomID geom = dCreateBox(nullptr, lx, ly, lz);
    if (info != nullptr)
        dGeomSetData(geom, info);
    return geom;
}

dGeomID CreateRayGeom(const CVector3& origin, const CVector3& direction)
{
    // ODE normalises the direction and aborts on a zero one.
    if (!origin.IsFinite() || !direction.IsFinite() || direction.Length() <= 0.0f)
        return nullptr;
    // The length is fixed here whatever the size of direction: (0, 0, 5) still gives 10 units,
    // until SetRayLength changes it.
    dGeomID ray = dCreateRay(nullptr, 10);
    dGeomRaySet(ray, origin.x, origin.y, origin.z, direction.x, direction.y, direction.z);
    return ray;
}

void SetRayLength(dGeomID ray, float length)
{
    if (ray == nullptr || !IsUsableSize(length))
        return;
    dGeomRaySetLength(ray, length);
}

void DestroyGeom(dGeomID geom)
{
    if (geom == nullptr)
        return;
    // The mesh data is ours, not the geometry's: ODE leaves it behind.
    dTriMeshDataID data = dGeomGetClass(geom) == dTriMeshClass ? dGeomTriMeshGetTriMeshDataID(geom) : nullptr;
    // The data was looked up first because geom cannot be asked once destroyed; it is freed last
    // because the geometry refers to it.
    dGeomDestroy(geom);
    if (data != nullptr)
        dGeomTriMeshDataDestroy(data);
}

void SetGeomInfo(dGeomID geom, CGeomInfo* info)
{
    dGeomSetData(geom, info);
}

CGeomInfo* GetGeomInfo(dGeomID geom)
{
    return geom ? static_cast<CGeomInfo*>(dGeomGetData(geom)) : nullptr;
}

CVector3 GetGeomPosition(dGeomID geom)
{
    const dReal* p = dGeomGetPosition(geom);
    return {float(p[0]), float(p[1]), float(p[2])};
}

CQuaternion GetGeomRotation(dGeomID geom)
{
    dQuaternion q;
    dGeomGetQuaternion(geom, q);
    return CQuaternion::FromODE(q);
}

void SetGeomBody(dGeomID geom, dBodyID body)
{
    // A null body detaches the geometry; otherwise the geometry takes over the body's position and
    // rotation.
    dGeomSetBody(geom, body);
}

dBodyID GetGeomBody(dGeomID geom)
{
    return dGeomGetBody(geom);
}
