#pragma once

#include "ModelAsset.h"

// Models the start-up script makes machines of with CreateNPC: each body draws the
// mesh part its geometry names, built round the body's centre. In the models' own
// coordinates the ground is at y = 0; CreateNPC makes them there, and SetPosition
// then moves the root body to the point given, the other bodies with it.
namespace demo {

// "walker.ozm": a squat two-legged machine facing +x. A torso (box body "torso",
// the root, centred 0.75 above the soles: set it down at ground height + 0.75)
// hangs between two legs (box bodies "left_leg" at -z and "right_leg" at +z, each
// an A-frame on a foot 1.2 long) from the hinges "left_hip" and "right_hip", whose
// axis is z, 1 above the soles, with stops at -0.3 and 0.3 radians. Hanging below
// its hips the torso rights itself and the long feet keep it standing; a positive
// motor velocity swings a leg back against the torso. Driving the hips in turn
// (one forward, the other back, swapping about twice a second, velocity 2, motor
// force 150) makes it rock and waddle about; no drive tried (up to force 2000)
// throws it over. SetForward turns a character's root body alone, which would
// wrench the torso against the legs: the walker is left facing +x.
SModelAsset MakeWalker();

// "cart.ozm": a small mine cart, one box body "cart" (2 x 1 x 1.2 units, mass 40,
// long along x) that holds the whole mesh, centred 0.5 above the ground (set it
// down at ground height + 0.5); made to be joined to the world with a slider.
SModelAsset MakeCart();

// "radar.ozm": a radar mast. A heavy lattice mast (box body "mast", the root, 1.6 x 4
// x 1.6, mass 300, centred 2 above the ground: set it down at ground height + 2) carries
// a dish (box body "dish", 0.3 x 1.6 x 1.6, mass 4, facing +x) on the hinge-2 "mount"
// 4.3 above the ground: axis 1 (the joint's first, vertical) pans the dish round,
// axis 2 (along z) tilts it. With no motor on axis 2 the dish flops forward under its
// own weight; a motor force there with velocity 0 holds it.
SModelAsset MakeRadar();

} // namespace demo
