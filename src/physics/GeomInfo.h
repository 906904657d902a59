#pragma once

class CObject;

// What the engine knows about one collision geometry (or sub-space), kept as
// its ODE user data. Owned by the object that made the geometry and alive as
// long as the geometry.
struct CGeomInfo
{
    CObject* owner = nullptr;  // reported by queries and collision events; null for nothing reportable
    float friction = 0.5f;     // this geometry's share of a contact's friction
    bool rayHittable = true;   // false: rays pass through
    bool collidable = true;    // false: no contacts and no collision events, queries still see it
    bool groundProbe = false;  // true: contacts below the body's centre set onGround
    bool onGround = false;     // set by collisions, cleared by the owner
};
