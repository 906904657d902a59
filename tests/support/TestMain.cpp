// Test entry: SDL is loaded with no subsystem started, as the engine's own entry does.

#include <SDL.h>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    SDL_Init(SDL_INIT_NOPARACHUTE);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    SDL_Quit();
    return result;
}
