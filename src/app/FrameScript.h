#pragma once

#include "core/Input.h"
#include "script/ScriptSystem.h"

#include <span>
#include <string>
#include <string_view>

// What a game's script asks of the frame loop: a global function called once a frame, one called
// for every key press and release, and whether the engine's own controls (mouse look, the up
// arrow, space and the left button) drive the player object.
//
// Functions are held as event functions are: by name, looked up at each call (a script may define
// or replace them later), or as a function value kept for the engine until it is replaced. A call that fails is reported as a failing event is (the script
// error on the console, then a warning naming the function) and the function is called again the
// next time: one bad frame does not end a game.
class CFrameScript
{
public:
    // The process-wide frame script; lives until process exit.
    static CFrameScript& Get();

    // Back to the defaults: no functions, the engine's own controls on, no frame-rate limit.
    void Reset();

    // The function called once a frame with the frame time in seconds: the global named name ("" for
    // none), or kept when it is set (then name describes it, "<startup.lua:12>"). The frame script
    // owns kept and gives the one it replaces back.
    void SetFrameFunction(std::string_view name, SScriptRef kept = {});
    // Its name or description; "" for none.
    const std::string& GetFrameFunction() const { return m_frameFunction.name; }
    // The function called with (key name, down) for each key press and release, held alike.
    void SetKeyFunction(std::string_view name, SScriptRef kept = {});
    const std::string& GetKeyFunction() const { return m_keyFunction.name; }

    // Turns the engine's own controls on or off; turning them off also stops a player object that
    // the up arrow had running, so that it does not run on by itself.
    void SetDefaultControls(bool on);
    bool AreDefaultControlsOn() const { return m_defaultControls; }

    // At most fps frames a second from now on (the caller keeps it finite, 0 or positive; 0 for no
    // limit): the frame loop sleeps between frames. A window opened after this no longer asks for
    // vertical sync as well: two paces at once would halve the rate whenever they fall out of step.
    void SetFrameRateLimit(double fps);

    // Calls the frame function, when there is one, with frameTime; first writes the counts of
    // repeated script errors that are due.
    void RunFrameFunction(float frameTime);
    // Calls the key function, when there is one, once for each event in order, with the key's SDL
    // name (its code as a number for a key SDL has no name for) and whether it went down.
    void RunKeyFunction(std::span<const SKeyEvent> events);

private:
    CFrameScript() = default;

    // A global's name, or a kept function and its description.
    struct SBound
    {
        std::string name;
        SScriptRef kept;
    };
    static void Bind(SBound& bound, std::string_view name, SScriptRef kept);
    static void Call(const SBound& bound, std::span<const SScriptArgument> arguments, std::string_view role);

    SBound m_frameFunction;
    SBound m_keyFunction;
    bool m_defaultControls = true;
};
