// Test entry: SDL is loaded with no subsystem started, as the engine's own entry does.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // Tests never play through the machine's speakers: OpenAL Soft's silent output, for this
    // program and the engines it runs, unless a test's environment chooses another.
    setenv("ALSOFT_DRIVERS", "null", 0);
    SDL_Init(SDL_INIT_NOPARACHUTE);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    SDL_Quit();
    return result;
}
