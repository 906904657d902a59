// The frame loop with a window open: what the pointer does between two frames
// reaches the player object in the next one.

#include "support/CharacterFiles.h"
#include "support/VideoTest.h"
#include "support/VirtualScreen.h"

#include "game/PlayerCharacter.h"
#include "physics/Body.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>

namespace {

// On an X server of its own: every window on a server shares its one pointer, and the other
// display tests running beside this one move it and grab it, which showed here as motions a frame
// late and a pixel off.
class EngineDisplayTest : public test::CVideoTest
{
protected:
    // Before the fixture's set-up starts the video, which opens the display DISPLAY names.
    EngineDisplayTest()
    {
        if (m_screen.IsRunning())
            setenv("DISPLAY", m_screen.DisplayVariable().substr(std::string("DISPLAY=").size()).c_str(), 1);
    }

    test::CVirtualScreen m_screen{640, 480};

    // The heading of the player's body: its turn about +y from +x, in radians.
    static float Heading(CNPC* player)
    {
        const CVector3 forward = GetBodyForward(player->GetBody());
        return std::atan2(-forward.z, forward.x);
    }
};

// SDL_WarpMouse moves the pointer through the X server, which reports the motion to the window as a
// player's hand would.
TEST_F(EngineDisplayTest, APointerMotionTurnsAndTiltsThePlayerInTheNextFrame)
{
    ASSERT_TRUE(m_screen.IsRunning()) << "no X server of the test's own";
    OpenWindow();
    test::WritePlayerCharacter("hero", md3::StandardAnimations(2, 10), 2);
    ASSERT_EQ("", Run("LoadModel('hero.oz3') p = CreatePlayerCharacter('hero.oz3') SetPosition(p, 500, 100, 500)"));
    auto* player = dynamic_cast<CPlayerCharacter*>(Global("p"));
    ASSERT_NE(nullptr, player);

    // Entering the window reads as a motion from its corner: that one goes by before the player is set.
    int x = 160, y = 120;
    SDL_WarpMouse(Uint16(x), Uint16(y));
    std::uint32_t now = 1000;
    Frame(now);
    ASSERT_EQ("true", Eval("SetPlayerObject(p)"));

    const struct
    {
        int dx, dy;
    } motions[] = {{40, 0}, {0, 36}, {-25, -60}, {12, 24}};
    for (const auto& m : motions) {
        const float heading = Heading(player);
        const float pitch = player->GetPitch();
        SDL_WarpMouse(Uint16(x += m.dx), Uint16(y += m.dy));
        Frame(now += 10);
        EXPECT_NEAR(-m.dx / 100.0f, std::remainder(Heading(player) - heading, 2 * float(M_PI)), 1e-4)
            << m.dx << ", " << m.dy << ": a turn of -dx / 100 about +y";
        EXPECT_NEAR(m.dy / 120.0f, player->GetPitch() - pitch, 1e-5) << m.dx << ", " << m.dy << ": a pitch of dy / 120";
    }
    Frame(now += 10);
    EXPECT_NEAR(0.0f, player->GetPitch(), 1e-5) << "no motion, no change";
}

} // namespace
