#pragma once

// Registers the script functions that command characters and delete, damage and name objects
// (MoveForward, MoveBackward, StopMoving, Turn, GetHealth, ApplyDamage, DeleteObject, GetKind),
// that ask the world (GetTerrainHeight, CastRay) and that set where robots live
// (SetRobotArea, SetRobotReinforcements), and puts the robots' settings back to the built-in ones,
// as a starting engine has them; returns 0.
int RegisterWorldFunctions();
