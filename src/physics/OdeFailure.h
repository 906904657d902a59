#pragma once

#include <ode/ode.h>

#include <stdexcept>
#include <utility>

// ODE's failures (a bad argument, a broken internal check) as C++ exceptions.
// ODE ends the process when its error or debug handler returns; the handlers
// installed here log the failure and throw COdeFailure instead, and the
// engine's call sites into ODE catch it (see CPhysicsWorld::Init).
class COdeFailure : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Makes ODE's errors and debug traps log an error and throw COdeFailure, and its messages log a
// warning; each distinct text is logged once until ReportOdeRepeats. Process-wide; stays installed.
void InstallOdeHandlers();
// Logs how many ODE failures and messages were not logged because their text already was, and
// starts logging every text afresh; 0.
int ReportOdeRepeats();

// Logs error's text, unless it is an ODE failure (whose handler logged it already).
void LogPhysicsException(const std::exception& error);

// Runs call; an exception leaving it ends the call there and is logged (ODE failures by their
// handler). True when call ran to its end.
template <class F>
bool RunGuarded(F&& call)
{
    try {
        std::forward<F>(call)();
        return true;
    } catch (const std::exception& error) {
        LogPhysicsException(error);
        return false;
    }
}

// Callback for dSpaceCollide and dSpaceCollide2 that runs Near guarded: an exception unwinding
// through ODE's walk of a space would leave that space locked for good (every later add or
// remove fails).
template <void (*Near)(void*, dGeomID, dGeomID)>
void GuardedNearCallback(void* data, dGeomID a, dGeomID b)
{
    RunGuarded([&] { Near(data, a, b); });
}
