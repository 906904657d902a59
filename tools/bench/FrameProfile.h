#pragma once

// Time spent inside the GL driver and inside Lua, for the rows that profile a frame. velmar-bench
// is linked with `--wrap` for the GL calls that hand the driver work (glDrawElements, glEnd,
// glClear, SDL_GL_SwapBuffers) and for the engine's calls into Lua (lua_pcall, lua_cpcall): while
// profiling is on, each such call adds its wall time to a tally (a Lua call its thread CPU time
// too; the GL calls are many, and where the CPU goes is sampled instead, see CpuSampler.h); while
// it is off a wrapped call costs one test. Main thread only: the engine makes these calls from it.

// Wall and CPU seconds inside one kind of call, and how many calls; nested calls count once.
struct SInsideTally
{
    double wall = 0.0;
    double cpu = 0.0; // the calling thread's CPU time (Lua calls only)
    long calls = 0;
};

// Turns the tallies on or off (they start off).
void SetFrameProfiling(bool on);
// What has been spent in GL calls, and in Lua calls, since the process started; read them before
// and after a piece of work and subtract.
SInsideTally GetGLTally();
SInsideTally GetLuaTally();

// The calling thread's CPU time and the whole process's, in seconds.
double ThreadCpuSeconds();
double ProcessCpuSeconds();
// Steady-clock seconds.
double WallClockSeconds();
