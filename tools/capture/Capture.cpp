// velmar-capture: runs the game in the current folder like velmar does, for a
// given number of frames, and writes the last frame as a PNG. Lets tests, CI
// and game authors see a frame without a screen.

#include "PngWriter.h"

#include "app/Engine.h"
#include "app/PlayThrough.h"
#include "render/Renderer.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

void PrintUsage(std::ostream& out)
{
    out << "Usage: velmar-capture [--frames N] [--out FILE] [--replay RECORDING]\n"
           "Runs the game in the current folder (data/startup.lua) for N frames (default 5)\n"
           "and writes the last frame as a PNG picture to FILE (default capture.png).\n"
           "  --frames N   number of frames to run, at least 1\n"
           "  --out FILE   where to write the PNG\n"
           "  --replay RECORDING\n"
           "               replay a play-through recorded with velmar --record for N frames (the\n"
           "               world checked against the recording on the way) and capture frame N\n"
           "  --help       show this text\n";
}

// Accepts a whole number from 1 to 1,000,000 with nothing after it: "12" passes, while "12x", "0"
// and an empty text are refused. On refusal frames keeps its earlier value.
bool ParseFrames(const char* text, int& frames)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 1 || value > 1000000)
        return false;
    frames = int(value);
    return true;
}

} // namespace

// Exits with 0 when the picture was written or help was shown, 2 for bad arguments, and 1 for
// anything that fails afterwards.
int main(int argc, char** argv)
{
    int frames = 5;
    std::string out = "capture.png";
    velmar::SStartOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Reads an option's value in either form. "--out=a.png" gives the text after the equals
        // sign; "--out a.png" gives the next argument and moves i on, so the loop does not take it
        // for an option. Null means neither form fits, as when the option comes last.
        auto value = [&](const char* name) -> const char* {
            const std::string prefix = std::string(name) + "=";
            if (arg.rfind(prefix, 0) == 0)
                return argv[i] + prefix.size();
            if (arg == name && i + 1 < argc)
                return argv[++i];
            return nullptr;
        };
        if (arg == "--help" || arg == "-h") {
            PrintUsage(std::cout);
            return 0;
        }
        // The prefix test lets the "=" form in. It also catches a misspelling such as "--framesx",
        // for which value returns null, so the user gets this option's message.
        if (arg.rfind("--frames", 0) == 0) {
            const char* text = value("--frames");
            if (text == nullptr || !ParseFrames(text, frames)) {
                std::cerr << "velmar-capture: --frames needs a whole number of at least 1\n";
                return 2;
            }
        } else if (arg.rfind("--out", 0) == 0) {
            const char* text = value("--out");
            if (text == nullptr || *text == '\0') {
                std::cerr << "velmar-capture: --out needs a file name\n";
                return 2;
            }
            out = text;
        } else if (arg.rfind("--replay", 0) == 0) {
            const char* text = value("--replay");
            if (text == nullptr || *text == '\0') {
                std::cerr << "velmar-capture: --replay needs the recording's file name\n";
                return 2;
            }
            options.replayFile = text;
        } else {
            std::cerr << "velmar-capture: unknown option " << arg << "\n";
            PrintUsage(std::cerr);
            return 2;
        }
    }

    // Line buffering makes each line appear at once even when the output goes to a pipe or file.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    if (SDL_Init(SDL_INIT_NOPARACHUTE) < 0) {
        std::cerr << "velmar-capture: " << SDL_GetError() << "\n";
        return 1;
    }
    // Registered once SDL is up, so each later return from main also closes SDL.
    std::atexit(SDL_Quit);

    if (velmar::StartEngine(argv[0], options) != 0) {
        std::cerr << "velmar-capture: the engine did not start or its start-up script did not run: "
                  << velmar::GetStartFailure() << " (see log.html)\n";
        return 1;
    }

    SImage frame;
    int ran = 0;
    for (; ran < frames; ++ran) {
        // The request is made just before the last frame, so earlier frames are not captured. With
        // one frame it is made on the first pass.
        if (ran == frames - 1)
            CRenderer::Get().CaptureNextFrame(&frame);
        // Leaving here skips the increment, so ran counts only the frames that succeeded.
        if (velmar::RunFrame() != 0)
            break;
    }
    // Withdraws the pointer to the local frame in case a request is still pending, before the
    // engine shuts down.
    CRenderer::Get().CaptureNextFrame(nullptr);
    // A replay stopped at frame N has shown what it could: only a difference from the recording fails.
    const int replayed = CPlayThrough::Get().Finish(false);
    // The replay's result is taken before the shutdown but acted on after it, so the engine is
    // shut down whether or not the replay matched.
    velmar::ShutdownEngine();
    if (replayed != 0)
        return 1;

    // Quitting during the last frame counts too: with 5 asked, ran is then 4 and no picture is
    // written.
    if (ran < frames) {
        std::cerr << "velmar-capture: the game quit after " << ran << " of " << frames << " frames\n";
        return 1;
    }
    // All frames ran, yet no pixels arrived, so there is nothing to hand to the PNG writer.
    if (frame.rgba.empty()) {
        std::cerr << "velmar-capture: nothing to capture (the start-up script set no video mode)\n";
        return 1;
    }
    std::string error;
    if (WritePng(out, frame.width, frame.height, frame.rgba.data(), error) != 0) {
        std::cerr << "velmar-capture: " << error << "\n";
        return 1;
    }
    std::cout << "velmar-capture: wrote " << out << " (" << frame.width << " x " << frame.height << ")\n";
    return 0;
}
