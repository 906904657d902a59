#pragma once

#include "game/Object.h"

// An object the player controller can steer: it fires and moves on command.
// Every command does nothing here; characters give them meaning.
class CControllableObject : public CObject
{
public:
    virtual void Fire() {}
    virtual void MoveForward() {}
    virtual void StopMoving() {}
    virtual void MoveBackward() {}
};
