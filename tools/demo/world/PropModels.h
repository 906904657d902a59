#pragma once

#include "ModelAsset.h"

// The props of the demo world: static scenery for CreateDooDad. A prop draws and
// collides through the geometries directly under its definition's root, all at
// the prop's one pose.
namespace demo {

// "crate.ozm": a wooden crate, a 1-unit cube centred on its origin (set it down
// 0.5 above the ground), colliding as that box.
SModelAsset MakeCrate();

// "rock.ozm": a boulder about 3 x 2 x 2.4 units, its origin at ground level (its
// foot reaches 0.35 below, so it sits into uneven ground), colliding with its own
// triangles.
SModelAsset MakeRock();

// "gate.ozm": a stone gate, two posts 4 units apart (the passage runs along z)
// under a lintel 5 units up, its origin at ground level in the middle of the
// passage (the footings reach 0.8 below). Each post and the lintel is a mesh part
// colliding with its own triangles: the engine puts every geometry of a prop at
// the prop's origin, so boxes could not stand apart as posts.
SModelAsset MakeGate();

} // namespace demo
