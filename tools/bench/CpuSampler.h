#pragma once

#include <cstddef>

// Where the main thread's CPU time goes, by sampling: the thread's task clock (a perf event; or,
// where perf events are not allowed, a coarser timer on its CPU clock) interrupts it every quarter
// millisecond of user-mode CPU time it uses, and the handler walks the stack it interrupted. A sample counts as the GL driver's when the interrupted code, or any of its
// callers, lies in the GL and X libraries (libGL*, Mesa's driver, LLVM, GLU, libX11, libxcb...)
// or in code no library holds (the driver's compiled shaders); every other sample is the
// engine's own (the engine, ODE, Lua, the C and C++ libraries called by them). Samples are
// tallied per "slot", which the caller sets to say what the thread is doing (a frame's step).

// Starts sampling the calling thread (once per process; later calls only reset the tallies).
// Call after the GL context exists, so the driver's libraries are loaded. Returns false (with a
// line on standard error) when the timer cannot be made.
bool StartCpuSampler();
// Stops the timer.
void StopCpuSampler();
// Stops the interruptions for a while (and starts them again), so work that is not profiled runs
// at full speed.
void PauseCpuSampler(bool paused);
// What the thread is doing from now on: 0 .. kCpuSamplerSlots - 1; samples are counted there.
// kCpuSamplerIdle (the default) counts nothing.
constexpr int kCpuSamplerSlots = 32;
constexpr int kCpuSamplerIdle = -1;
void SetCpuSamplerSlot(int slot);

struct SCpuSamples
{
    long driver = 0;
    long engine = 0;
};
// The samples taken so far in slot.
SCpuSamples GetCpuSamples(int slot);
