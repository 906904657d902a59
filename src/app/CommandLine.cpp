/*
 * Turns the program's arguments into one SCommandLine, which the engine's main routine acts on,
 * and supplies the usage text it prints. A single pass over the arguments fills the fields and
 * stops at the first one it cannot accept. Checks on options that exclude each other wait until
 * the pass is over, because options may come in any order. Refusals go through one helper that
 * sets UsageError and the reason, so nothing is printed or thrown here for a bad argument.
 */
#include "app/CommandLine.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace {

// A number as SetFrameRateLimit takes it: 0 (no limit) or at least 1 frame a second. The whole
// text must be the number: "30fps" is a typing mistake, not 30.
bool ReadFrameRate(const char* text, double* out)
{
    // strtod reads an empty text as 0 with nothing left over, so without this test "--fps=" would
    // mean no limit.
    if (text == nullptr || *text == '\0')
        return false;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success; a value left by an
    // earlier call would refuse a good number.
    errno = 0;
    const double fps = std::strtod(text, &end);
    // "1e999" is caught by errno. "inf" and "nan" parse without an error, and nan would also slip
    // past the comparison below, so isfinite has to stop them.
    if (errno != 0 || *end != '\0' || !std::isfinite(fps))
        return false;
    if (fps != 0.0 && fps < 1.0)
        return false;
    *out = fps;
    return true;
}

// Works on a copy of the line, so the result still holds whatever was read before the refusal.
SCommandLine RefuseLine(SCommandLine line, std::string reason)
{
    line.action = SCommandLine::EAction::UsageError;
    line.error = std::move(reason);
    return line;
}

} // namespace

SCommandLine ParseCommandLine(int argc, const char* const* argv)
{
    SCommandLine line;
    bool optionsEnded = false;
    bool help = false;
    bool version = false;
    for (int i = 1; i < argc; ++i) {
        // A null entry is treated as an empty argument, which the folder branch below refuses.
        const std::string_view arg = argv[i] ? argv[i] : "";
        // A lone "-" counts as a folder name, as does anything after "--", so a folder whose name
        // starts with a dash can still be given.
        const bool isOption = !optionsEnded && arg.size() > 1 && arg[0] == '-';
        if (!isOption) {
            if (!line.gameFolder.empty())
                return RefuseLine(line, "more than one game folder: \"" + line.gameFolder + "\" and \"" +
                                        std::string(arg) + "\"");
            // An empty gameFolder stands for "none given yet" in the test above, so an empty name
            // must not be stored.
            if (arg.empty())
                return RefuseLine(line, "the game folder is an empty name");
            line.gameFolder = arg;
            continue;
        }
        // "--fps=30" reads as "--fps 30".
        std::string_view name = arg;
        const char* value = nullptr;
        bool valueInline = false;
        // Only the first '=' splits: "--new=a=b" gives the name "--new" and the value "a=b". Short
        // options are not split, so "-q=1" ends up as an unknown option.
        if (const std::size_t equals = arg.find('='); equals != std::string_view::npos && arg.starts_with("--")) {
            name = arg.substr(0, equals);
            value = argv[i] + equals + 1;
            valueInline = true;
        }
        // Call this at most once per option: without an inline value it moves i on, so that the
        // loop does not read the value again as an argument. Null means that the line ended first.
        const auto takeValue = [&]() -> const char* {
            if (valueInline)
                return value;
            return i + 1 < argc ? argv[++i] : nullptr;
        };
        const bool takesValue = name == "--fps" || name == "--new" || name == "--record" || name == "--replay";
        if (valueInline && !takesValue)
            return RefuseLine(line, "option " + std::string(name) + " takes no value");

        if (name == "--")
            optionsEnded = true;
        else if (name == "--help" || name == "-h")
            help = true;
        else if (name == "--version")
            version = true;
        else if (name == "--quiet" || name == "-q")
            line.quiet = true;
        else if (name == "--fullscreen")
            line.fullscreen = true;
        else if (name == "--fps") {
            const char* text = takeValue();
            if (text == nullptr)
                return RefuseLine(line, "--fps needs a number of frames a second");
            if (!ReadFrameRate(text, &line.fps))
                return RefuseLine(line, "--fps takes 0 (no limit) or a number of at least 1, not \"" + std::string(text) +
                                        "\"");
        } else if (name == "--new") {
            const char* text = takeValue();
            if (text == nullptr || *text == '\0')
                return RefuseLine(line, "--new needs the folder to write the new game into");
            line.newFolder = text;
        } else if (name == "--record" || name == "--replay") {
            const char* text = takeValue();
            if (text == nullptr || *text == '\0')
                return RefuseLine(line, std::string(name) + " needs the recording's file name");
            (name == "--record" ? line.recordFile : line.replayFile) = text;
        } else if (name == "--watch") {
            line.watch = true;
        } else {
            return RefuseLine(line, "unknown option " + std::string(name));
        }
    }
    // Asking for help or the version always gets an answer, whatever else the line holds.
    if (help)
        line.action = SCommandLine::EAction::Help;
    else if (version)
        line.action = SCommandLine::EAction::Version;
    else if (!line.newFolder.empty()) {
        if (!line.gameFolder.empty())
            return RefuseLine(line, "--new writes a new game: give it no game folder to run as well");
        line.action = SCommandLine::EAction::NewGame;
    } else if (!line.recordFile.empty() && !line.replayFile.empty()) {
        return RefuseLine(line, "--record and --replay do not go together: a replay takes no input to record");
    } else if (line.watch && !line.replayFile.empty()) {
        // A replay must meet the files the recorded run met: it never reloads of its own accord.
        return RefuseLine(line, "--watch and --replay do not go together: a replay reloads where the recording did");
    }
    // The action is still Run here, its default, with an empty gameFolder when none was named.
    return line;
}

// Kept in step with ParseCommandLine by hand: an option added there needs its line here.
std::string UsageText()
{
    return "Usage: velmar [OPTION]... [GAME_FOLDER]\n"
           "Runs the game in GAME_FOLDER (the current folder when none is given): its startup.lua\n"
           "and data/ folder; the log is written to GAME_FOLDER/log.html.\n"
           "\n"
           "  --fullscreen      start in full screen (a game may switch with SetFullscreen)\n"
           "  --fps N           at most N frames a second, as SetFrameRateLimit(N); 0: no limit\n"
           "  --quiet           the engine's own messages go to the log only; the game's prints,\n"
           "                    warnings and errors still show\n"
           "  --record FILE     play as usual and write the play-through (clock, input, checksums of\n"
           "                    the world) to FILE\n"
           "  --replay FILE     play FILE's recorded play-through back, as fast as frames draw; exit 1\n"
           "                    when the world comes out other than it was recorded\n"
           "  --watch           reload the game whenever one of its files changes (F5 reloads in any run)\n"
           "  --new FOLDER      write a small game to start from into FOLDER (new or empty), then stop\n"
           "  --help            show this text and stop\n"
           "  --version         show the engine's version and stop\n"
           "\n"
           "Exit status: 0 when the game ended normally (window closed, Quit(), Ctrl-C), 1 when it\n"
           "could not start (no startup.lua, an error in it, no display), 2 for a wrong command line.\n";
}
