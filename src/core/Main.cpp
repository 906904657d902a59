// Process entry: SDL is loaded with no subsystem started, then the engine runs.

#include "core/Engine.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    // Script prints and diagnostics reach a pipe or a file line by line, as they do a terminal.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    SDL_Init(SDL_INIT_NOPARACHUTE);
    std::atexit(SDL_Quit);
    velmar::main(argc, argv);
    return 0;
}
