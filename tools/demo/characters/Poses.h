#pragma once

#include "Skeleton.h"

// How the demo figure moves: one function per animation, giving the pose at time t.
// Looping ones run t over [0, 1) and come back to where they started; the others run
// t over [0, 1] from their first pose to their last.
namespace figure::poses {

// At ease, the launcher held at the right hip pointing ahead, the left arm hanging free.
SPose Stand();

// Torso animations: only the chest and what hangs from it are used.
SPose Breathe(float t);        // standing, the chest rising and falling (looping)
SPose BreatheLowered(float t); // the same with the launcher held low (looping)
SPose Recoil(float t);         // a shot: the launcher kicks up and back, the body gives
SPose Bash(float t);           // a jab with the launcher's muzzle
SPose Lower(float t);          // the launcher from the shoulder down to the hip
SPose Raise(float t);          // and back up
SPose Wave(float t);           // the left hand raised and waved

// Legs animations: the pelvis, the legs and the torso's lean and twist are used.
SPose Idle(float t); // weight shifting from foot to foot (looping)
SPose IdleCrouched(float t);
SPose Walk(float t);
SPose WalkCrouched(float t);
SPose Run(float t);
SPose WalkBackward(float t); // the walk played the other way round
SPose Swim(float t);
SPose Jump(float t); // crouch, push off, tuck
SPose Land(float t); // from the tuck down into a crouch and up
SPose JumpBackward(float t);
SPose LandBackward(float t);
SPose TurnInPlace(float t); // stepping on the spot

// Deaths, whole body.
SPose FallBackward(float t); // knocked off the feet onto the back
SPose Crumple(float t);      // the knees give, then face down
SPose SpinAndFall(float t);  // twisted round and down onto the side

} // namespace figure::poses
