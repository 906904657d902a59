// Process entry: SDL is loaded with no subsystem started, then the engine runs; its answer is
// the exit status.

#include "app/Engine.h"
#include "core/Console.h"

#include <SDL.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    CConsole::Get().Open();
    SDL_Init(SDL_INIT_NOPARACHUTE);
    std::atexit(SDL_Quit);
    return velmar::main(argc, argv);
}
