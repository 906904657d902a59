// Characters drawn in a real window: an MD3 character's death animation
// running into the dead pose, and the player character drawn as nothing but
// its weapon's crosshair.

#include "support/CharacterFiles.h"
#include "support/ModelFiles.h"
#include "support/VideoTest.h"

#include "core/Timer.h"
#include "game/NPC.h"
#include "game/PlayerCharacter.h"

namespace {

class CharacterDisplayTest : public test::CVideoTest
{
protected:
    void SetUp() override
    {
        test::CVideoTest::SetUp();
        OpenWindow();
        test::WritePlayerCharacter("soldier", md3::StandardAnimations(4, 10), 4);
        test::WriteBoxMesh("data/kit.obj", {{"body", {0, 0, 0}, {0.5f, 0.5f, 0.5f}}});
        test::WriteModelDefinition("data/kit.ozm", "kit.obj", "");
        test::WriteTgaImage("data/sight.tga", 16, 16, [](int, int) { return 0x00ffffu; });
        ASSERT_EQ("", Run("LoadModel('soldier.oz3')"));
    }

    // Draws object once with the clock moved on by ms (the frame time animations advance by).
    void DrawAfter(CObject* object, std::uint32_t ms)
    {
        m_now += ms;
        SetClock(m_now);
        CTimer::Get().Update();
        object->Draw();
    }

    std::uint32_t m_now = 1000;
};

TEST_F(CharacterDisplayTest, ADyingCharacterReachesTheDeadPoseAtTheEndOfItsDeath)
{
    ASSERT_EQ("", Run("n = CreateNPC('soldier.oz3')"));
    auto* npc = dynamic_cast<CNPC*>(Global("n"));
    ASSERT_NE(nullptr, npc);
    DrawAfter(npc, 0);
    npc->ApplyDamage(100);
    ASSERT_EQ(NPC_DYING, npc->GetState());
    // The death plays four frames at 10 per second: one frame per 100 ms drawn.
    for (int step = 0; step < 3; ++step) {
        DrawAfter(npc, 100);
        EXPECT_EQ(NPC_DYING, npc->GetState()) << step;
    }
    DrawAfter(npc, 100);
    EXPECT_EQ(NPC_DEAD, npc->GetState());
    EXPECT_EQ(1, npc->GetUpperAnimation());
    EXPECT_EQ(1, npc->GetLowerAnimation());
    npc->Think(); // a dead character no longer thinks: nothing to see, nothing breaks
    for (int step = 0; step < 10; ++step)
        DrawAfter(npc, 100);
    EXPECT_EQ(NPC_DEAD, npc->GetState());
}

TEST_F(CharacterDisplayTest, AShortAnimationFileGivesStillsForTheMissingAnimations)
{
    std::vector<md3::SAnimation> some = md3::StandardAnimations(4, 10);
    some.resize(10);
    test::WritePlayerCharacter("stub", some, 4);
    ASSERT_EQ("", Run("LoadModel('stub.oz3') n = CreateNPC('stub.oz3')"));
    auto* npc = dynamic_cast<CNPC*>(Global("n"));
    ASSERT_NE(nullptr, npc);
    for (void (CNPC::*command)() : {&CNPC::MoveForward, &CNPC::MoveBackward, &CNPC::StopMoving}) {
        (npc->*command)();
        for (int step = 0; step < 5; ++step)
            DrawAfter(npc, 100);
        EXPECT_EQ(0u, npc->GetLowerFrame()) << "a missing legs animation is a still of frame 0";
    }
    npc->ApplyDamage(100);
    for (int step = 0; step < 10; ++step)
        DrawAfter(npc, 100);
    EXPECT_EQ(NPC_DEAD, npc->GetState()) << "the death is there";
}

TEST_F(CharacterDisplayTest, APlayerCharacterDrawsOnlyItsWeaponsCrosshair)
{
    ASSERT_EQ("", Run("p = CreatePlayerCharacter('soldier.oz3')"));
    auto* player = dynamic_cast<CPlayerCharacter*>(Global("p"));
    ASSERT_NE(nullptr, player);
    ClearFrame();
    const SImage empty = ReadFrame();
    player->Draw();
    EXPECT_TRUE(empty.rgba == ReadFrame().rgba) << "without a weapon nothing at all";

    ASSERT_EQ("", Run("SetNPCCurrentWeapon(p, CreateRangedWeapon('kit.ozm', 'gun', 'sight.tga'))"));
    ClearFrame();
    player->Draw();
    const SImage frame = ReadFrame();
    EXPECT_TRUE(test::Near(frame.At(kWidth / 2, kHeight / 2), 0, 255, 255)) << test::ColourText(frame.At(160, 120));
    EXPECT_TRUE(test::Near(frame.At(10, 10), test::kSkyR, test::kSkyG, test::kSkyB)) << "and nothing else";
}

} // namespace
