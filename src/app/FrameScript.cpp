#include "app/FrameScript.h"

#include "core/Timer.h"
#include "game/PlayerController.h"
#include "render/Renderer.h"
#include "script/ScriptError.h"
#include "script/ScriptSystem.h"


CFrameScript& CFrameScript::Get()
{
    static CFrameScript frameScript;
    return frameScript;
}

void CFrameScript::Bind(SBound& bound, std::string_view name, SScriptRef kept)
{
    CScriptSystem::Get().Release(bound.kept);
    bound.name = name;
    bound.kept = kept;
}

// The script host reports a failure as it does a failing event's.
void CFrameScript::Call(const SBound& bound, std::span<const SScriptArgument> arguments, std::string_view role)
{
    // Copied first: the function may bind another in its place while it runs. A kept function
    // given back meanwhile lives on while it runs, as Lua holds it on its stack.
    const SBound running{bound.name, bound.kept};
    CScriptSystem& script = CScriptSystem::Get();
    if (running.kept.IsSet())
        script.CallFunction(running.kept, running.name, arguments, role);
    else
        script.CallFunction(running.name.c_str(), arguments, role);
}

void CFrameScript::SetFrameFunction(std::string_view name, SScriptRef kept)
{
    Bind(m_frameFunction, name, kept);
}

void CFrameScript::SetKeyFunction(std::string_view name, SScriptRef kept)
{
    Bind(m_keyFunction, name, kept);
}

void CFrameScript::Reset()
{
    Bind(m_frameFunction, {}, {});
    Bind(m_keyFunction, {}, {});
    m_defaultControls = true;
    CTimer::Get().SetFrameRateLimit(0.0);
}

void CFrameScript::SetFrameRateLimit(double fps)
{
    CTimer::Get().SetFrameRateLimit(fps);
    CRenderer::Get().RequestVerticalSync(false);
}

void CFrameScript::SetDefaultControls(bool on)
{
    if (m_defaultControls && !on)
        CPlayerController::Get().StopMoving();
    m_defaultControls = on;
}

void CFrameScript::RunFrameFunction(float frameTime)
{
    // Once a frame, whether or not a function runs: counts of errors that stopped repeating.
    ReportDueScriptErrorRepeats();
    if (m_frameFunction.name.empty())
        return;
    const SScriptArgument argument = SScriptArgument::Number(frameTime);
    Call(m_frameFunction, {&argument, 1}, "frame function");
}

void CFrameScript::RunKeyFunction(std::span<const SKeyEvent> events)
{
    for (const SKeyEvent& event : events) {
        if (m_keyFunction.name.empty())
            return;
        const char* name = CInput::GetKeyName(event.key);
        const SScriptArgument arguments[] = {
            name != nullptr ? SScriptArgument::Text(name) : SScriptArgument::Number(event.key),
            SScriptArgument::Boolean(event.down)};
        Call(m_keyFunction, arguments, "key function");
    }
}
