#include "app/FrameScript.h"

#include "core/Timer.h"
#include "game/PlayerController.h"
#include "render/Renderer.h"
#include "script/ScriptError.h"
#include "script/ScriptSystem.h"


namespace {

// Calls the global function name (copied first: the function may name another in its place
// while it runs); the script host reports a failure as it does a failing event's.
void CallAndReport(std::string name, std::span<const SScriptArgument> arguments, std::string_view role)
{
    CScriptSystem::Get().CallFunction(name.c_str(), arguments, role);
}

} // namespace

CFrameScript& CFrameScript::Get()
{
    static CFrameScript frameScript;
    return frameScript;
}

void CFrameScript::Reset()
{
    m_frameFunction.clear();
    m_keyFunction.clear();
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
    if (m_frameFunction.empty())
        return;
    const SScriptArgument argument = SScriptArgument::Number(frameTime);
    CallAndReport(m_frameFunction, {&argument, 1}, "frame function");
}

void CFrameScript::RunKeyFunction(std::span<const SKeyEvent> events)
{
    for (const SKeyEvent& event : events) {
        if (m_keyFunction.empty())
            return;
        const char* name = CInput::GetKeyName(event.key);
        const SScriptArgument arguments[] = {
            name != nullptr ? SScriptArgument::Text(name) : SScriptArgument::Number(event.key),
            SScriptArgument::Boolean(event.down)};
        CallAndReport(m_keyFunction, arguments, "key function");
    }
}
