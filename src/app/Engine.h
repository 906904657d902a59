#pragma once

#include <span>
#include <string>

// The engine's spine: the start-up order, one frame, and the shut-down order.
// Every subsystem is a process-wide singleton; these routines only call them in
// their fixed orders.
namespace velmar {

// The engine's main routine: reads the command line, then starts, runs startup.lua, runs frames
// until a quit event and shuts down. Returns the process's exit status: 0 after a normal end (or
// --help, --version, --new), 1 when the game cannot start (why is on standard error), 2 for a
// wrong command line.
int main(int argc, char** argv);

// What the command line asks of a run; the defaults are a run without options.
struct SStartOptions
{
    bool fullscreen = false; // the window opens in full screen
    double frameRateLimit = -1.0; // as SetFrameRateLimit, before and after startup.lua; negative: none
    std::string recordFile;       // write the play-through here; empty: no recording
    std::string replayFile;       // play this recording back instead of live input; empty: live
    bool watch = false;           // reload the game when one of its files changes
};

// Starts the subsystems and runs startup.lua once; 0, or -1 after logging "Unable to
// initialize!" or "Unable to run startup script!" and shutting down again. A start-up script
// interrupted by the window's close or a quit signal answers 0: the first RunFrame then ends it.
int StartEngine(const char* appPath, const SStartOptions& options = {});
// Why the last StartEngine failed, one line naming the folder startup.lua was looked for in;
// empty after a start that worked. Lives until the next StartEngine.
const std::string& GetStartFailure();

// Runs startup.lua with the command line's wishes around it, as a start does (the window's full
// screen before, the frame-rate limit before and after); 0, or -1 when it did not run to its end
// (an interrupt among the reasons: IsQuitRequested tells).
int RunGameScript(const SStartOptions& options);

// Starts the subsystems in order; appPath is the running program's path. 0, or -1 when the
// file system or the script host cannot start.
int InitEngine(const char* appPath);

// One step of a frame: a name for profiles, and the work; run returns 0 to go on, -1 when the
// user has asked to quit (the frame ends there).
struct SFrameStep
{
    const char* name;
    int (*run)();
};

// One frame: the steps of GetFrameSteps in order; 0 to go on, -1 when the game is to end (the
// user asked to quit, or a script called Quit()): at once when that was before the frame.
int RunFrame();
// The frame's steps in the order RunFrame takes them; a fixed table living until process exit,
// so a profiler can walk the same frame and time each step.
std::span<const SFrameStep> GetFrameSteps();

// Stops the subsystems in order (a subsystem that never started does nothing); returns 0.
int ShutdownEngine();

} // namespace velmar
