// Process entry: SDL is loaded with no subsystem started, then the engine runs.

#include "core/Engine.h"

#include <SDL.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    SDL_Init(SDL_INIT_NOPARACHUTE);
    std::atexit(SDL_Quit);
    velmar::main(argc, argv);
    return 0;
}
