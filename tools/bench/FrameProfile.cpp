/*
 * Stands between the engine and a handful of GL and Lua functions and adds up the time spent
 * inside them. Each wrapper passes straight through to the real function while profiling is off;
 * while it is on, the call runs inside a scope that adds to the GL or the Lua tally. The tallies
 * only grow, and they are independent: GL work started from within a Lua call counts in both.
 */
#include "FrameProfile.h"

#include <GL/gl.h>
#include <SDL.h>
#include <lua.hpp>

#include <chrono>
#include <ctime>

// The real functions behind the wrapped names (the linker's --wrap gives them these names).
extern "C" {
void __real_glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices);
void __real_glEnd();
void __real_glClear(GLbitfield mask);
void __real_SDL_GL_SwapBuffers();
int __real_lua_pcall(lua_State* L, int nargs, int nresults, int errfunc);
int __real_lua_cpcall(lua_State* L, lua_CFunction func, void* ud);
}

namespace {

bool s_profiling = false;
SInsideTally s_gl;
SInsideTally s_lua;
// Lua calls nest (an event's function calls the engine, which may fire another event): only the
// outermost call is timed.
int s_luaDepth = 0;

double Seconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Times call into tally (wall, and with cpu the thread's CPU time).
template <typename Call>
auto Tally(SInsideTally& tally, bool cpu, Call&& call)
{
    // The members are initialised in order, wall clock first, and the destructor reads the CPU
    // clock first, so the CPU interval lies within the wall interval.
    struct SScope
    {
        SInsideTally& tally;
        bool cpu;
        double wall0 = WallClockSeconds();
        double cpu0 = cpu ? ThreadCpuSeconds() : 0.0;
        ~SScope()
        {
            if (cpu)
                tally.cpu += ThreadCpuSeconds() - cpu0;
            tally.wall += WallClockSeconds() - wall0;
            ++tally.calls;
        }
    } scope{tally, cpu};
    // The destructor of scope runs after the call has returned, which times void calls and calls
    // with a result alike.
    return call();
}

template <typename Call>
auto TallyLua(Call&& call)
{
    // The depth is counted even while profiling is off, so turning it on inside a Lua call leaves
    // that call's nested ones untimed. With profiling on, an event's call finds depth 0 and is
    // timed; a second event fired from within it finds 1 and only moves the depth to 2 and back.
    if (!s_profiling || s_luaDepth > 0) {
        ++s_luaDepth;
        const auto result = call();
        --s_luaDepth;
        return result;
    }
    ++s_luaDepth;
    const auto result = Tally(s_lua, true, call);
    --s_luaDepth;
    return result;
}

} // namespace

void SetFrameProfiling(bool on)
{
    s_profiling = on;
}

SInsideTally GetGLTally()
{
    return s_gl;
}

SInsideTally GetLuaTally()
{
    return s_lua;
}

double ThreadCpuSeconds()
{
    return Seconds(CLOCK_THREAD_CPUTIME_ID);
}

double ProcessCpuSeconds()
{
    return Seconds(CLOCK_PROCESS_CPUTIME_ID);
}

double WallClockSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

extern "C" {

void __wrap_glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    if (!s_profiling)
        return __real_glDrawElements(mode, count, type, indices);
    Tally(s_gl, false, [&] { __real_glDrawElements(mode, count, type, indices); });
}

void __wrap_glEnd()
{
    if (!s_profiling)
        return __real_glEnd();
    Tally(s_gl, false, [] { __real_glEnd(); });
}

void __wrap_glClear(GLbitfield mask)
{
    if (!s_profiling)
        return __real_glClear(mask);
    Tally(s_gl, false, [&] { __real_glClear(mask); });
}

void __wrap_SDL_GL_SwapBuffers()
{
    if (!s_profiling)
        return __real_SDL_GL_SwapBuffers();
    Tally(s_gl, false, [] { __real_SDL_GL_SwapBuffers(); });
}

int __wrap_lua_pcall(lua_State* L, int nargs, int nresults, int errfunc)
{
    return TallyLua([&] { return __real_lua_pcall(L, nargs, nresults, errfunc); });
}

int __wrap_lua_cpcall(lua_State* L, lua_CFunction func, void* ud)
{
    return TallyLua([&] { return __real_lua_cpcall(L, func, ud); });
}

} // extern "C"
