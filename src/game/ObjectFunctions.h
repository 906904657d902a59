#pragma once

// Registers GetPosition, SetPosition, SetRotation, ApplyForce, GetForward and SetForward,
// the script functions that work on any world object; returns 0.
int RegisterObjectFunctions();

struct lua_State;
class CVector3;

// Pushes v as a new table {x, y, z}, as the script functions answer a vector.
void PushVector3(lua_State* L, const CVector3& v);
