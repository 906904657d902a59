#pragma once

#include <string>

// What `velmar` was asked to do, read from its arguments.
struct SCommandLine
{
    enum class EAction
    {
        Run,        // run the game in gameFolder (the current folder when empty)
        Help,       // print the usage on standard output
        Version,    // print the engine's version
        NewGame,    // write a starter game into newFolder
        UsageError, // the arguments make no sense: error says why
    };

    EAction action = EAction::Run;
    std::string gameFolder;
    std::string newFolder;
    bool quiet = false;
    bool fullscreen = false;
    double fps = -1.0; // as SetFrameRateLimit's argument; negative when not given
    std::string recordFile; // --record: where the play-through is written; empty when not asked
    std::string replayFile; // --replay: the recording to play back; empty when not asked
    bool watch = false;     // --watch: reload the game when one of its files changes
    std::string error; // one line, without the program's name
};

// Reads argv (argv[0] is the program) into a command line; never throws. Options and the folder
// may come in any order; "--" ends the options.
SCommandLine ParseCommandLine(int argc, const char* const* argv);

// The usage text, several lines ending in a newline.
std::string UsageText();
