/*
 * Checks how CInput polls SDL's real event queue and what it answers when no key or button is
 * held. CInput is one shared object whose quit request outlasts the poll that found it, so the
 * fixture clears it before each test.
 */
#include "core/Input.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

// SDL's event queue exists only while the video subsystem runs (the dummy driver here).
class InputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_VIDEO)) << SDL_GetError();
        CInput::Get().CatchQuitSignals(); // as each engine start does: no quit yet
    }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

    static void Push(Uint8 type)
    {
        SDL_Event event{};
        event.type = type;
        if (type == SDL_KEYDOWN)
            event.key.keysym.sym = SDLK_UP;
        ASSERT_EQ(0, SDL_PushEvent(&event));
    }
};

TEST_F(InputTest, QuitBehindOtherEventsEndsThePollAndLeavesTheRestQueued)
{
    EXPECT_EQ(0, CInput::Get().Poll()) << "an empty queue";

    Push(SDL_KEYDOWN);
    Push(SDL_MOUSEMOTION);
    Push(SDL_QUIT);
    Push(SDL_KEYUP);
    EXPECT_EQ(-1, CInput::Get().Poll());

    EXPECT_TRUE(CInput::Get().IsQuitRequested());
    EXPECT_EQ(-1, CInput::Get().Poll()) << "the game is ending: every later poll says so";
    SDL_Event left;
    // The failed poll took the three events up to and including the quit, so the key release is
    // now first in the queue.
    ASSERT_EQ(1, SDL_PollEvent(&left));
    EXPECT_EQ(SDL_KEYUP, left.type);

    CInput::Get().CatchQuitSignals();
    EXPECT_EQ(0, CInput::Get().Poll()) << "a new start begins without it";
}

TEST_F(InputTest, KeyCodesOutsideSdlsRangeAreNotHeld)
{
    ASSERT_EQ(0, CInput::Get().Poll());
    // The valid codes run from 0 to kKeyCount - 1, so these two lie just outside either end.
    EXPECT_FALSE(CInput::Get().IsKeyDown(-1));
    EXPECT_FALSE(CInput::Get().IsKeyDown(CInput::kKeyCount));
    EXPECT_FALSE(CInput::Get().IsKeyDown(SDLK_UP));

    // Both start true so that false can only come from the call, which also accepts null for a
    // button not wanted.
    bool left = true, right = true;
    CInput::Get().GetMouseButtons(&left, nullptr, &right);
    EXPECT_FALSE(left);
    EXPECT_FALSE(right);
}

} // namespace
