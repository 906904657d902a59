#pragma once

#include "math/Vector3.h"

// An explosion: every object with a geometry touching the sphere of radius around centre is pushed
// away from the centre and damaged, both scaled by strength and falling off with the squared distance
// of the object's centre. An object whose centre lies outside the sphere gets nothing.
void ApplyBlast(const CVector3& centre, float radius, float strength);
