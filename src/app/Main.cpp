// Process entry: SDL is loaded with no subsystem started, then the engine runs.

#include "app/Engine.h"
#include "core/Console.h"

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
