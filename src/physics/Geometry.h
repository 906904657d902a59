#pragma once

#include "math/Quaternion.h"
#include "math/Vector3.h"

#include <ode/ode.h>

struct CGeomInfo;

// Thin wrappers over ODE geometries and spaces. Every geometry is made in no
// space and belongs to the caller, who adds it to a space and destroys it.

// A new simple space (for the geometries of one object); owned by the caller.
dSpaceID CreateSimpleSpace();
// Puts geom into space (the geometry comes first).
void SpaceAddGeom(dGeomID geom, dSpaceID space);
// A triangle mesh over the caller's packed float triples and int triples, which must outlive it
// (as must its data, destroyed with the geometry); info becomes its user data. Null when there is
// no whole triangle or an index lies outside the vertices (a trailing partial triangle is dropped).
dGeomID CreateTriMeshGeom(const float* vertices, const int* indices, int vertexCount, int indexCount, CGeomInfo* info);
// The same with per-triangle normals supplied (float triples, one per triangle).
dGeomID CreateTriMeshGeomWithNormals(const float* vertices, const float* normals, const int* indices, int vertexCount,
                                     int indexCount, CGeomInfo* info);
// A sphere; info (may be null) becomes its user data. Null for a negative or non-finite radius.
dGeomID CreateSphereGeom(float radius, CGeomInfo* info);
// A box of the given side lengths; info (may be null) becomes its user data. Null for a negative
// or non-finite side.
dGeomID CreateBoxGeom(float lx, float ly, float lz, CGeomInfo* info);
// A ray from origin along direction, 10 units long; null for a zero or non-finite direction.
dGeomID CreateRayGeom(const CVector3& origin, const CVector3& direction);
// Does nothing for a null ray or a negative or non-finite length.
void SetRayLength(dGeomID ray, float length);
// Destroys geom (and a triangle mesh's data); does nothing for null.
void DestroyGeom(dGeomID geom);
void SetGeomInfo(dGeomID geom, CGeomInfo* info);
// The geometry's info, or null (also for a null geometry); owned by the geometry's object.
CGeomInfo* GetGeomInfo(dGeomID geom);
CVector3 GetGeomPosition(dGeomID geom);
CQuaternion GetGeomRotation(dGeomID geom);
void SetGeomBody(dGeomID geom, dBodyID body);
dBodyID GetGeomBody(dGeomID geom);
