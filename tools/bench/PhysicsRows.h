#pragma once

#include "RowRunner.h"

#include <vector>

// The engine's physics layer (CPhysicsWorld::Advance: thinkers, the collision pass with the
// engine's near callback, steppers, the world step, contact feedback) beside plain ODE stepping
// the same world with a bare loop: a height-field terrain mesh and 50, 200 and 800 falling spheres
// and boxes. Again with every object asking for collision events and contact feedback and
// registered as thinker and stepper, beside plain ODE with a callback doing the same deliveries.
// Needs the engine started; while a row runs, the world's own objects are set aside.
std::vector<SBenchRow> MakePhysicsRows();
