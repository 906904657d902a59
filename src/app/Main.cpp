// Process entry: SDL is loaded with no subsystem started, then the engine runs.

#include "app/Engine.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    // Console lines collect in one buffer, which the frame loop empties once a frame (and exit
    // at the end): a line printed on a draw path costs no system call of its own.
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    SDL_Init(SDL_INIT_NOPARACHUTE);
    std::atexit(SDL_Quit);
    velmar::main(argc, argv);
    return 0;
}
