// Process entry: SDL is loaded with no subsystem started, then the engine runs.

#include "core/Console.h"
#include "core/Engine.h"

#include <SDL.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    CConsole::Get().Open();
    SDL_Init(SDL_INIT_NOPARACHUTE);
    std::atexit(SDL_Quit);
    velmar::main(argc, argv);
    return 0;
}
