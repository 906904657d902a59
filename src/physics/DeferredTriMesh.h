#pragma once

#include <ode/ode.h>

struct CGeomInfo;

// A triangle mesh whose ODE tree is built only when the mesh is first tested against another
// geometry; until then a box round its vertices stands in. Anything that collides with it meets
// the same mesh as one made by CreateTriMeshGeom: the same box (to the last bit, so a space files
// it in the same cells and pairs it in the same order), the same contacts in the same order, the
// contacts naming this geometry. A large static mesh of which only parts are ever touched, the
// terrain, then pays for its trees only where something comes. The mesh must stay where it was
// made.

// Registers the class with ODE: once per ODE session, after dInitODE (the physics world's Init).
void RegisterDeferredTriMeshClass();
// Forgets the class number, before dCloseODE.
void ForgetDeferredTriMeshClass();

// A deferred mesh over the caller's packed float triples and int triples, which must outlive it;
// info becomes its user data; owned by the caller (DestroyGeom). Null when there is no whole
// triangle, an index lies outside the vertices, or the class is not registered.
dGeomID CreateDeferredTriMeshGeom(const float* vertices, const int* indices, int vertexCount, int indexCount,
                                  CGeomInfo* info);
// Whether geom is a deferred mesh whose tree has been built.
bool IsDeferredTriMeshBuilt(dGeomID geom);
