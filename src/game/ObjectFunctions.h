#pragma once

// Registers GetPosition, SetPosition, SetRotation, ApplyForce, GetForward and SetForward,
// the script functions that work on any world object; returns 0.
int RegisterObjectFunctions();
