// The player character and the player controller: mouse look, damage and
// death, fire, the camera, and a player object that goes away.

#include "support/CharacterFiles.h"
#include "support/LoadingFixture.h"
#include "support/ModelFiles.h"
#include "support/WorldTest.h"

#include "game/PlayerCharacter.h"
#include "game/PlayerController.h"
#include "game/Weapon.h"
#include "physics/Body.h"
#include "physics/PhysicsSpace.h"
#include "render/CameraView.h"
#include "render/Renderer.h"

#include <algorithm>
#include <cmath>

namespace {

using test::Console;

// Gives each test a loaded character model, 'hero.oz3', a plain box, 'kit.ozm', and one player
// character reachable both as the script global p and as m_player. Tests can therefore act through
// Lua and check the C++ object, or the other way round.
class PlayerTest : public test::CWorldTest
{
protected:
    void SetUp() override
    {
        test::CWorldTest::SetUp();
        test::WriteBoxMesh("data/kit.obj", {{"body", {0, 0, 0}, {0.5f, 0.5f, 0.5f}}});
        test::WriteModelDefinition("data/kit.ozm", "kit.obj",
                                   "<box_geom name='g' subgroup='body' size_x='1' size_y='1' size_z='1'/>");
        test::WritePlayerCharacter("hero", md3::StandardAnimations(2, 10), 2);
        // Run returns the script's error text, so an empty string means that everything succeeded.
        ASSERT_EQ("", Run("LoadModel('hero.oz3') LoadModel('kit.ozm')\n"
                          "p = CreatePlayerCharacter('hero.oz3')"));
        // The cast gives null for a missing global or another kind of object. The fatal assertion
        // in SetUp then keeps the test body from running with a null m_player.
        m_player = dynamic_cast<CPlayerCharacter*>(Global("p"));
        ASSERT_NE(nullptr, m_player);
    }

    CPlayerCharacter* m_player = nullptr;
};

TEST_F(PlayerTest, APlayerCharacterStepsButDoesNotThink)
{
    // The world keeps separate lists for objects, steppers and thinkers, and membership decides
    // which calls an object gets.
    const CPhysicsSpace& space = CPhysicsSpace::Get();
    const auto listed = [](const std::list<CObject*>& list, CObject* o) {
        return std::find(list.begin(), list.end(), o) != list.end();
    };
    EXPECT_TRUE(listed(space.GetObjects(), m_player));
    EXPECT_TRUE(listed(space.GetSteppers(), m_player));
    EXPECT_FALSE(listed(space.GetThinkers(), m_player));
    EXPECT_EQ(NPC_RUN, m_player->GetState());
    EXPECT_EQ(100, m_player->GetHealth());

    EXPECT_EQ("nil", Eval("CreatePlayerCharacter('kit.ozm')")) << "not a character model";
    EXPECT_EQ("nil", Eval("CreatePlayerCharacter('other.oz3')")) << "not loaded";
    EXPECT_EQ("nil", Eval("CreatePlayerCharacter(nil)"));
    // An explicit nil is a value the function answers with nil, while a missing argument is a
    // script error.
    EXPECT_NE("", Run("CreatePlayerCharacter()"));
}

TEST_F(PlayerTest, AMouseMotionOf50ByMinus24TurnsHalfARadianAndPitchesUp)
{
    ASSERT_EQ("true", Eval("SetPlayerObject(p)"));
    CPlayerController& controller = CPlayerController::Get();
    // What the frame loop passes for a relative motion of (50, -24).
    controller.Pitch(-24 / 120.0f);
    // This is a yaw of -0.5 radians. Turning +x by an angle a about +y gives (cos a, 0, -sin a),
    // so the forward vector becomes about (0.878, 0, 0.479).
    controller.Yaw(-50 / 100.0f);
    EXPECT_FLOAT_EQ(-0.2f, m_player->GetPitch());
    // The body takes the yaw alone, so its x carries no cos(0.2) factor. The pitch is kept by the
    // character and shows in GetLook(), where a negative pitch raises y: -0.2 gives about +0.199.
    const CVector3 body = GetBodyForward(m_player->GetBody());
    EXPECT_NEAR(std::cos(0.5f), body.x, 1e-5);
    EXPECT_NEAR(std::sin(0.5f), body.z, 1e-5) << "-0.5 radians about +y";
    const CVector3 look = m_player->GetLook();
    EXPECT_NEAR(std::sin(0.2f), look.y, 1e-5) << "looking up";
    EXPECT_NEAR(std::cos(0.2f) * std::cos(0.5f), look.x, 1e-5);

    // Update() hands the player's camera to the renderer, so the camera is checked after this
    // call.
    controller.Update();
    CCameraView* camera = CRenderer::Get().GetCamera();
    ASSERT_NE(nullptr, camera);
    EXPECT_EQ(m_player->GetCamera(), camera);
    EXPECT_EQ(m_player->GetPosition(), camera->position);
    EXPECT_EQ(look, camera->forward);
    // The up vector stays vertical even though the view is pitched.
    EXPECT_EQ(CVector3(0, 1, 0), camera->up);
}

TEST_F(PlayerTest, DamageAlwaysHurtsAndDeathRefillsTheHealth)
{
    // The sign of the amount is dropped: -10 costs 10 points, from 100 to 90, and does not heal.
    auto lines = Console([&] { m_player->ApplyDamage(-10.0f); });
    EXPECT_EQ(std::vector<std::string>{"m_health = 100 amount = 10"}, lines);
    EXPECT_EQ(90, m_player->GetHealth());

    // A second character starts at full health, so the printed numbers do not depend on the damage
    // done above.
    ASSERT_EQ("", Run("q = CreatePlayerCharacter('hero.oz3')"));
    auto* fresh = dynamic_cast<CPlayerCharacter*>(Global("q"));
    ASSERT_NE(nullptr, fresh);
    // 150 exceeds the 100 points left, so the character dies and its health is set back to the
    // maximum before the DEATH line is printed.
    lines = Console([&] { fresh->ApplyDamage(150.0f); });
    const std::vector<std::string> death = {"m_health = 100 amount = 150", "maxhealth = 100", "DEATH! health = 100"};
    EXPECT_EQ(death, lines);
    EXPECT_EQ(100, fresh->GetHealth());
    EXPECT_EQ(NPC_DYING, fresh->GetState()) << "until the next move or stop command";
    // NaN is dropped before anything is printed or subtracted; it would otherwise turn the health
    // into an unusable number.
    EXPECT_EQ(std::vector<std::string>(), Console([&] { fresh->ApplyDamage(NAN); }));
    EXPECT_EQ(100, fresh->GetHealth());
}

TEST_F(PlayerTest, HoldingFireThreeFramesRaisesThePlayersOnFireThreeTimes)
{
    // Two entities listen for the same event name, one on the character and one on its gun, so the
    // two counters tell the raisers apart. Here the global player is a counter; the character is
    // p.
    ASSERT_EQ("", Run("player = 0 weapon = 0\n"
                      "function PlayerFired(e) player = player + 1 end\n"
                      "function WeaponFired(e) weapon = weapon + 1 end\n"
                      "gun = CreateRangedWeapon('kit.ozm', 'gun', 'none.tga') SetNPCCurrentWeapon(p, gun)\n"
                      "pe = CreateScriptableEntity() AttachScriptableEntityToTarget(pe, p)\n"
                      "SetScriptableEntityEventFunction(pe, 'OnFire', 'PlayerFired')\n"
                      "we = CreateScriptableEntity() AttachScriptableEntityToTarget(we, gun)\n"
                      "SetScriptableEntityEventFunction(we, 'OnFire', 'WeaponFired')\n"
                      "SetPlayerObject(p)"));
    // Three frames within 33 ms: each call raises the character's event, while the gun's own
    // interval lets a single shot through.
    for (std::uint32_t t : {5000u, 5016u, 5033u}) {
        SetClock(t);
        CPlayerController::Get().Fire();
    }
    EXPECT_EQ("3", Eval("player"));
    EXPECT_EQ("1", Eval("weapon")) << "the weapon keeps its interval";
}

TEST_F(PlayerTest, AnyObjectCanBeThePlayerButOnlyCharactersObey)
{
    // A refused nil gives false and a message, and leaves the controller without a player object.
    auto lines = Console([&] { EXPECT_EQ("false", Eval("SetPlayerObject(nil)")); });
    EXPECT_EQ(std::vector<std::string>{"Object is NULL!"}, lines);
    EXPECT_EQ(nullptr, CPlayerController::Get().GetPlayerObject());
    EXPECT_NE("", Run("SetPlayerObject()"));

    ASSERT_EQ("", Run("crate = CreateDooDad('kit.ozm') SetPosition(crate, 7, 8, 9) SetPlayerObject(crate)"));
    CPlayerController& controller = CPlayerController::Get();
    // With a prop as the player object these commands have no character to act on, and must pass
    // without harm.
    controller.MoveForward();
    controller.Fire();
    controller.Pitch(0.3f);
    controller.Update();
    ASSERT_NE(nullptr, CRenderer::Get().GetCamera());
    EXPECT_EQ(CVector3(7, 8, 9), CRenderer::Get().GetCamera()->position) << "the camera follows the prop";
    EXPECT_EQ(NPC_RUN, m_player->GetState()) << "the character is not the player now";

    ASSERT_EQ("true", Eval("SetPlayerObject(p)"));
    // Stopping first matters: a new character is already in NPC_RUN, so without the idle state in
    // between the next check would prove nothing.
    controller.StopMoving();
    EXPECT_EQ(NPC_IDLE, m_player->GetState());
    controller.MoveForward();
    EXPECT_EQ(NPC_RUN, m_player->GetState());
}

TEST_F(PlayerTest, FramesRunOnAfterThePlayerObjectIsDeleted)
{
    // The rocket's lifetime of 0.05 seconds is shorter than one 100 ms frame, and no player
    // character stands in for it as player object.
    ASSERT_EQ("", Run("r = CreateRangedWeaponProjectile('kit.ozm', 0, 0, 0, 0, 1, 0.2, 0.05, p)\n"
                      "SetPosition(r, 100, 500, 100) SetPlayerObject(r)"));
    Frame(1000);
    Frame(1100); // the rocket's lifetime runs out
    Frame(1200); // and it is swept
    // Controller and renderer both have to let go of the deleted rocket, or the next frame would
    // use a dangling pointer.
    EXPECT_EQ(nullptr, CPlayerController::Get().GetPlayerObject());
    EXPECT_EQ(nullptr, CRenderer::Get().GetCamera());
    // Seven frames, from 1300 to 1900, run with neither a player object nor a camera.
    for (std::uint32_t t = 1300; t < 2000; t += 100)
        EXPECT_EQ(0, Frame(t));
    EXPECT_EQ("true", Eval("SetPlayerObject(p)"));
    // The frame itself puts the new player's camera in place; the test does not call Update().
    EXPECT_EQ(0, Frame(2100));
    EXPECT_EQ(m_player->GetCamera(), CRenderer::Get().GetCamera());
}

} // namespace
