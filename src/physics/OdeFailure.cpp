/*
 * Turns ODE's error, debug and message callbacks into log entries, and the first two into
 * exceptions as well. All of them format their text and pass it through one shared filter of texts
 * already logged, which ReportOdeRepeats summarises and empties.
 */
#include "physics/OdeFailure.h"

#include "core/Log.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <unordered_set>

namespace {

// A failure that repeats every sub-step would otherwise fill the log a hundred lines a second.
constexpr std::size_t kMaxTextsKept = 64;

std::unordered_set<std::string>& LoggedTexts()
{
    static std::unordered_set<std::string> texts;
    return texts;
}

int g_repeats = 0;

std::string Format(const char* format, va_list args)
{
    char text[1024];
    // Longer texts are cut to 1023 characters, so two that differ only beyond that count as the
    // same.
    std::vsnprintf(text, sizeof text, format ? format : "(no text)", args);
    return text;
}

// True when text is to be logged: the first time it comes since the last report.
bool FirstTime(const std::string& text)
{
    auto& texts = LoggedTexts();
    // Once 64 texts are kept, a new one is counted but not logged, which bounds both the set and
    // the log.
    if (texts.count(text) != 0 || texts.size() >= kMaxTextsKept) {
        ++g_repeats;
        return false;
    }
    texts.insert(text);
    return true;
}

[[noreturn]] void OnOdeFailure(int, const char* format, va_list args)
{
    const std::string text = Format(format, args);
    if (FirstTime(text))
        CLog::Get().Error("ODE: " + text);
    // Thrown even when the text was not logged, so callers learn of every failure.
    throw COdeFailure(text);
}

void OnOdeMessage(int, const char* format, va_list args)
{
    const std::string text = Format(format, args);
    if (FirstTime(text))
        CLog::Get().Warning("ODE: " + text);
}

} // namespace

void InstallOdeHandlers()
{
    dSetErrorHandler(&OnOdeFailure);
    dSetDebugHandler(&OnOdeFailure);
    dSetMessageHandler(&OnOdeMessage);
}

int ReportOdeRepeats()
{
    // A text that came 100 times was logged once and adds 99 here.
    if (g_repeats > 0)
        CLog::Get().Warning("ODE: " + std::to_string(g_repeats) + " more failures and messages were not logged (repeated texts, or past the first "
                           + std::to_string(kMaxTextsKept) + " texts)");
    g_repeats = 0;
    LoggedTexts().clear();
    return 0;
}

void LogPhysicsException(const std::exception& error)
{
    if (dynamic_cast<const COdeFailure*>(&error) == nullptr)
        CLog::Get().Error(std::string("Physics: ") + error.what());
}
