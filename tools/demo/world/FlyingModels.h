#pragma once

#include "ModelAsset.h"

// What flies in the demo world. Both face +x, the way the engine's objects look.
namespace demo {

// "robot.ozm", the model CreateRobot builds every robot from: a hovering drone,
// one sphere body of radius 1 and mass 500 centred on its origin. Its lift of 9000
// holds that mass about 10 units over the ground, and its brake of 6000 (more than
// its weight) keeps a fall from a spawn height slow; the bombs it drops appear 2
// units under its centre, outside the sphere.
SModelAsset MakeRobot();

// "rocket.ozm", drawn for rockets and for the robots' bombs: a rocket about 0.9
// units long pointing along +x, centred on its origin. The projectile makes its
// own sphere body, so the definition gives only the mesh.
SModelAsset MakeRocket();

} // namespace demo
