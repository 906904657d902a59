// Quit and the pointer's grab on the whole engine with a dummy window: the window's events (keys,
// buttons, focus) go through SDL's event queue as a player's would, and whether the pointer is
// held is read back from SDL.

#include "app/Engine.h"
#include "core/Input.h"
#include "game/ControllableObject.h"
#include "game/PlayerController.h"
#include "support/WorldTest.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// A player object that counts the built-in look's turns.
class CLookCounter : public CControllableObject
{
public:
    void Draw() override {}
    dGeomID GetGeom() override { return nullptr; }
    dBodyID GetBody() override { return nullptr; }
    // Sums the angles rather than the calls, so a test can zero m_turned and then read the net
    // turn of a single frame.
    void Yaw(float angle) override { m_turned += angle; }
    float m_turned = 0.0f;
};

void Push(const SDL_Event& event)
{
    // SDL_PushEvent takes a non-const pointer and copies what it points to into the queue, so a
    // local is enough.
    SDL_Event copy = event;
    ASSERT_EQ(0, SDL_PushEvent(&copy));
}

SDL_Event KeyDown(SDLKey key)
{
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    return event;
}

// SDL 1.2 reports a wheel turn as a button press too, so this builds both the clicks and the wheel
// event.
SDL_Event ButtonDown(Uint8 button)
{
    SDL_Event event{};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = button;
    return event;
}

// state names what changed, the input focus or the window being shown, and gain tells whether it
// was won or lost.
SDL_Event Active(Uint8 state, bool gain)
{
    SDL_Event event{};
    event.type = SDL_ACTIVEEVENT;
    event.active.state = state;
    event.active.gain = gain ? 1 : 0;
    return event;
}

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    // The search resumes one character after each match, so overlapping matches count: "aa" is
    // found twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

using GrabQuitFunctionsTest = test::CWorldTest;

TEST_F(GrabQuitFunctionsTest, QuitEndsTheGameOnceItsFrameIsOver)
{
    // The script keeps its own count of frames and calls Quit from inside the second, so the count
    // shows afterwards whether OnFrame ran again.
    ASSERT_EQ("", Run("frames = 0 function OnFrame() frames = frames + 1 if frames == 2 then Quit() end end\n"
                      "SetFrameFunction('OnFrame')"));
    EXPECT_EQ(0, Frame(1000));
    EXPECT_EQ(-1, Frame(1020)) << "the frame that called Quit is the last";
    EXPECT_EQ(-1, Frame(1040)) << "and no further frame runs";
    // Still 2 after three calls of Frame: the third returned -1 without calling OnFrame.
    EXPECT_EQ("2", Eval("frames"));

    // Only the prefix is compared, which leaves the wording of the error free to change.
    EXPECT_EQ("error: ", Eval("Quit(1)").substr(0, 7));
}

TEST_F(GrabQuitFunctionsTest, APointerHeldWhileTheLookIsOnLetGoByEscapeAndTakenBackByAClick)
{
    CLookCounter player;
    CPlayerController::Get().SetPlayerObject(&player);
    ASSERT_NE(nullptr, SDL_SetVideoMode(320, 240, 0, SDL_SWSURFACE)) << SDL_GetError();
    CInput& input = CInput::Get();
    // Shared by all the steps and the look check below, so that time moves on by 20 with every
    // frame.
    std::uint32_t clock = 1000;
    // Does the action, runs one frame so that the engine can take in queued events, and only then
    // reads the state. The cursor's visibility comes from SDL itself, as a check on what CInput
    // says.
    const auto heldAfter = [&](const std::function<void()>& action) {
        action();
        EXPECT_EQ(0, Frame(clock += 20));
        const bool hidden = SDL_ShowCursor(SDL_QUERY) == SDL_DISABLE;
        EXPECT_EQ(input.IsMouseHeld(), hidden) << "held and hidden go together";
        return input.IsMouseHeld();
    };
    // The event is captured by value because the returned function runs later, from the table,
    // when the argument is gone.
    const auto push = [](SDL_Event event) { return [event] { Push(event); }; };
    // The code has to evaluate to true, so a step that joins two calls with "and" also checks that
    // both of them succeeded.
    const auto run = [&](const std::string& code) { return [this, code] { EXPECT_EQ("true", Eval(code)); }; };
    const auto nothing = [] {};

    struct SStep
    {
        const char* what;
        std::function<void()> action;
        bool held;
    };
    // Each step starts from the state the one before left, so their order matters: the wheel turn
    // proves something only because Escape has just let the pointer go.
    const SStep steps[] = {
        {"the built-in look is on", nothing, true},
        {"Escape lets go", push(KeyDown(SDLK_ESCAPE)), false},
        {"a wheel turn does not take it back", push(ButtonDown(SDL_BUTTON_WHEELUP)), false},
        {"a click does", push(ButtonDown(SDL_BUTTON_RIGHT)), true},
        {"the focus lost lets go", push(Active(SDL_APPINPUTFOCUS, false)), false},
        {"the focus back takes it", push(Active(SDL_APPINPUTFOCUS, true)), true},
        {"iconified", push(Active(SDL_APPACTIVE, false)), false},
        {"shown again", push(Active(SDL_APPACTIVE, true)), true},
        {"the built-in controls off", run("SetDefaultControls(false)"), false},
        {"a script's own look asks for it", run("SetMouseGrab(true)"), true},
        {"Escape still lets go", push(KeyDown(SDLK_ESCAPE)), false},
        {"the script's asking again takes it", run("SetMouseGrab(true)"), true},
        {"the controls back, the grab refused", run("SetDefaultControls(true) and SetMouseGrab(false)"), false},
        {"Escape on a free pointer changes nothing", push(KeyDown(SDLK_ESCAPE)), false},
        {"allowed again", run("SetMouseGrab(true)"), true},
    };
    for (const SStep& step : steps)
        EXPECT_EQ(step.held, heldAfter(step.action)) << step.what;

    // The look rests while Escape has let the pointer go, and turns again once it is taken back.
    for (const bool letGo : {true, false}) {
        if (letGo)
            Push(KeyDown(SDLK_ESCAPE));
        else
            Push(ButtonDown(SDL_BUTTON_LEFT));
        // A first warp and frame put the pointer at a known place; the turn they may cause is
        // wiped before the measured move.
        SDL_WarpMouse(100, 100);
        ASSERT_EQ(0, Frame(clock += 20));
        player.m_turned = 0.0f;
        SDL_WarpMouse(150, 100);
        ASSERT_EQ(0, Frame(clock += 20));
        // The measured move is 50 pixels to the right. Held, it turns the player by -0.5, which is
        // -0.01 a pixel; let go, it must not turn it at all.
        if (letGo)
            EXPECT_EQ(0.0f, player.m_turned);
        else
            EXPECT_FLOAT_EQ(-0.5f, player.m_turned);
    }
    // The player lives on this test's stack while the controller is shared, so the pointer to it
    // is taken back before it goes.
    CPlayerController::Get().SetPlayerObject(nullptr);
}

TEST_F(GrabQuitFunctionsTest, SetMouseGrabRefusesAnythingButABoolean)
{
    // The string 'true' and the number 1 are refused as well: nothing is converted to a boolean.
    for (const char* call : {"SetMouseGrab(1)", "SetMouseGrab('true')", "SetMouseGrab(nil)", "SetMouseGrab({})"}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ("false", Eval(call)) << call;
        const std::string console = testing::internal::GetCapturedStdout();
        // One warning in total, and the next check says which, so together they rule out any
        // additional warning.
        EXPECT_EQ(1u, Count(console, "WARNING: ")) << console;
        EXPECT_EQ(1u, Count(console, "WARNING: SetMouseGrab: the argument must be true or false")) << console;
    }
    // Leaving the argument out is a script error, unlike an explicit nil, which gets a warning and
    // false.
    EXPECT_EQ("error: ", Eval("SetMouseGrab()").substr(0, 7));
    EXPECT_EQ(CInput::EMouseGrab::FollowLook, CInput::Get().GetMouseGrab()) << "refusals change nothing";
}

} // namespace
