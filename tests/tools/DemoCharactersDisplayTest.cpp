// The demo game's characters as the engine meets them: velmar-demo-characters run into the
// data folder, a guard drawn standing on its physics, running and holding its launcher, and
// the hero, the guard and the launcher loaded whole and without a complaint.
//
// Materials outlive the window their texture was made in, and these tests share theirs: the
// guard's colours are looked at by the first test to load its skin, so that they are real
// also when every test runs in one process.

#include "support/LoadingFixture.h"
#include "support/Process.h"
#include "support/VideoTest.h"

#include "core/Timer.h"
#include "game/NPC.h"
#include "game/Weapon.h"
#include "model/ModelManager.h"
#include "model/Model_MD3.h"
#include "render/CameraView.h"
#include "render/Material.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#ifdef VELMAR_DEMO_CHARACTERS

namespace {

class DemoCharactersDisplayTest : public test::CVideoTest
{
protected:
    void SetUp() override
    {
        test::CVideoTest::SetUp();
        OpenWindow();
        const test::SProcessResult made =
            test::RunProcess(VELMAR_DEMO_CHARACTERS, {"data"}, {}, std::chrono::seconds(120));
        ASSERT_TRUE(made.exited && made.status == 0) << made.output;
        test::WriteTgaImage("data/sight.tga", 16, 16, [](int, int) { return 0xffffffu; });
        m_logStart = test::ReadFile("log.html").size();
    }

    // The errors and warnings logged since the window opened.
    std::vector<std::string> Complaints() const
    {
        std::vector<std::string> found;
        for (const std::string& line : test::Lines(test::ReadFile("log.html").substr(m_logStart)))
            if (line.find("<b>ERROR:</b>") != std::string::npos || line.find("<b>WARNING:</b>") != std::string::npos)
                found.push_back(line);
        return found;
    }

    static CModel_MD3* Character(const std::string& file)
    {
        return dynamic_cast<CModel_MD3*>(CModelManager::Get().FindResource(file));
    }

    std::size_t m_logStart = 0;
};

class GuardDisplayTest : public DemoCharactersDisplayTest
{
protected:
    static constexpr float kDistance = 4.0f;

    void SetUp() override
    {
        DemoCharactersDisplayTest::SetUp();
        ASSERT_EQ("", Run("LoadModel('guard.oz3') LoadModel('launcher.oz3') guard = CreateNPC('guard.oz3') "
                          "SetPosition(guard, 0, 0, 0) launcher = CreateRangedWeapon('launcher.oz3', 'l', 'sight.tga') "
                          "SetNPCCurrentWeapon(guard, launcher)"));
        m_guard = dynamic_cast<CNPC*>(Global("guard"));
        ASSERT_NE(nullptr, m_guard);
        // Seen from its right side: it faces +x, which is to the right on the screen.
        CCameraView* camera = m_eye.AttachCamera();
        camera->position = CVector3(0, 0, kDistance);
        camera->forward = CVector3(0, 0, -1);
        camera->up = CVector3(0, 1, 0);
    }

    // The guard drawn alone with the clock moved on by ms.
    SImage DrawAfter(std::uint32_t ms)
    {
        m_now += ms;
        SetClock(m_now);
        CTimer::Get().Update();
        ClearFrame();
        m_eye.GetCamera()->Apply();
        m_guard->Draw();
        return ReadFrame();
    }

    // The row of a point height above the guard's centre, and the column of one that far ahead of it.
    static int Row(float height) { return int(std::lround(kHeight / 2.0f * (1.0f - height / Half()))); }
    static int Column(float ahead)
    {
        return int(std::lround(kWidth / 2.0f * (1.0f + ahead / (Half() * kWidth / kHeight))));
    }
    static float Half() { return kDistance * std::tan(0.5236f); }

    static bool IsSky(std::uint32_t rgba) { return test::Near(rgba, test::kSkyR, test::kSkyG, test::kSkyB, 6); }

    test::CCameraHolder m_eye;
    CNPC* m_guard = nullptr;
    std::uint32_t m_now = 1000;
};

TEST_F(GuardDisplayTest, StandsOnItsPhysicsInItsOwnColours)
{
    // From ahead and to its right, where its armour shows.
    CCameraView* camera = m_eye.GetCamera();
    camera->position = CVector3(kDistance * 0.7071f, 0, kDistance * 0.7071f);
    camera->forward = CVector3(-0.7071f, 0, -0.7071f);
    SImage frame;
    CRenderer::Get().CaptureNextFrame(&frame);
    ASSERT_EQ(0, Frame(m_now));
    ASSERT_EQ(kWidth, frame.width);

    // Around the guard, clear of the frame-rate label in the top left corner.
    int top = int(kHeight), bottom = -1, red = 0;
    for (unsigned y = 0; y < frame.height; ++y)
        for (unsigned x = unsigned(Column(-1.0f)); x < unsigned(Column(1.0f)); ++x) {
            const std::uint32_t c = frame.At(x, y);
            if (IsSky(c))
                continue;
            top = std::min(top, int(y));
            bottom = std::max(bottom, int(y));
            const int r = int(c >> 24), g = int((c >> 16) & 0xff), b = int((c >> 8) & 0xff);
            red += r > 90 && r > 2 * g && r > 2 * b ? 1 : 0;
        }
    // Its soles on the bottom of the lower physics sphere, 1.1 below its centre; the top of
    // its helmet a little over the upper sphere's top (0.6), as tall as a person: 1.95.
    EXPECT_NEAR(Row(-1.1f), bottom, 6);
    EXPECT_NEAR(Row(0.86f), top, 6);
    EXPECT_GT(red, 40) << "the guard's red armour";
    EXPECT_EQ(std::vector<std::string>{}, Complaints());
}

TEST_F(GuardDisplayTest, RunningSwingsItsLegs)
{
    // A new character runs; two frames in, its legs play the run.
    DrawAfter(50);
    DrawAfter(50);
    const int feet = Row(-0.85f), ground = Row(-1.1f) + 2;
    int narrowest = int(kWidth), widest = 0;
    SImage before = DrawAfter(50);
    // One whole stride at 20 frames a second, a frame at a time.
    for (int step = 0; step < 10; ++step) {
        const SImage now = DrawAfter(50);
        int changed = 0;
        for (unsigned y = unsigned(Row(0.0f)); y < unsigned(ground); ++y)
            for (unsigned x = 0; x < kWidth; ++x)
                changed += now.At(x, y) != before.At(x, y) ? 1 : 0;
        EXPECT_GT(changed, 300) << "the legs move from frame to frame: step " << step;
        int left = int(kWidth), right = -1;
        for (int y = feet; y < ground; ++y)
            for (unsigned x = 0; x < kWidth; ++x)
                if (!IsSky(now.At(x, unsigned(y)))) {
                    left = std::min(left, int(x));
                    right = std::max(right, int(x));
                }
        ASSERT_GE(right, left) << "feet in view: step " << step;
        narrowest = std::min(narrowest, right - left);
        widest = std::max(widest, right - left);
        before = now;
    }
    // Feet together as one passes the other, a long stride apart at full reach.
    EXPECT_LT(narrowest, Column(0.35f) - Column(0.0f)) << narrowest;
    EXPECT_GT(widest, Column(0.8f) - Column(0.0f)) << widest;
}

TEST_F(GuardDisplayTest, HoldsTheLauncherAtItsHipPointingAhead)
{
    DrawAfter(100);
    const SImage armed = DrawAfter(0);
    ASSERT_EQ("", Run("SetNPCCurrentWeapon(guard, nil)"));
    const SImage bare = DrawAfter(0);

    int count = 0, left = int(kWidth), right = -1, top = int(kHeight), bottom = -1;
    for (unsigned y = 0; y < kHeight; ++y)
        for (unsigned x = 0; x < kWidth; ++x)
            if (armed.At(x, y) != bare.At(x, y)) {
                ++count;
                left = std::min(left, int(x));
                right = std::max(right, int(x));
                top = std::min(top, int(y));
                bottom = std::max(bottom, int(y));
            }
    ASSERT_GT(count, 150) << "the launcher is drawn";
    // In the right hand at the hip: between the knees and the shoulders, its muzzle well
    // ahead of the body and its rear end behind it.
    EXPECT_GT(top, Row(0.55f));
    EXPECT_LT(bottom, Row(-0.35f));
    EXPECT_GT(right, Column(0.55f));
    EXPECT_LT(left, Column(-0.25f));
}

// The first frame-0 tag of part with that name, or -1.
int TagNumber(const CMD3Part& part, const std::string& name)
{
    for (int t = 0; t < part.m_tagCount && t < int(part.m_tags.size()); ++t)
        if (part.m_tags[std::size_t(t)].m_name == name)
            return t;
    return -1;
}

TEST_F(DemoCharactersDisplayTest, TheFiguresAndTheLauncherLoadWholeWithoutAComplaint)
{
    const std::vector<std::string> console = test::Console([&] {
        EXPECT_EQ("", Run("loaded = LoadModel('hero.oz3') and LoadModel('guard.oz3') and LoadModel('launcher.oz3')"));
    });
    EXPECT_EQ("true", Eval("loaded"));
    for (const std::string& line : console)
        for (const char* trouble : {"Uh oh", "Unable", "not a valid", "Error", "WARNING", "refused"})
            EXPECT_EQ(std::string::npos, line.find(trouble)) << line;

    for (const std::string name : {"hero", "guard"}) {
        SCOPED_TRACE(name);
        const CModel_MD3* model = Character(name + ".oz3");
        ASSERT_NE(nullptr, model);
        ASSERT_EQ(CModel_MD3::CHARACTER_PLAYER, model->GetCharacterKind());
        const CMD3Part* head = model->GetPart("head");
        const CMD3Part* upper = model->GetPart("upper");
        const CMD3Part* lower = model->GetPart("lower");
        for (const CMD3Part* part : {head, upper, lower}) {
            ASSERT_NE(nullptr, part);
            ASSERT_EQ(1u, part->m_surfaces.size()) << part->m_name;
            const CMD3Surface& skin = part->m_surfaces[0];
            ASSERT_NE(nullptr, skin.m_material) << part->m_name;
            EXPECT_EQ("models/players/" + name + "/skin.tga", skin.m_material->GetName());
            EXPECT_GT(skin.m_material->GetWidth(), 1);
            EXPECT_GT(skin.m_indexCount, 300) << part->m_name << ": a figure, not a box";
        }

        // The torso hangs at the legs, the head at the torso, the weapon in the torso's hand.
        const int torsoTag = TagNumber(*lower, "tag_torso"), headTag = TagNumber(*upper, "tag_head"),
                  weaponTag = TagNumber(*upper, "tag_weapon");
        ASSERT_GE(torsoTag, 0);
        ASSERT_GE(headTag, 0);
        ASSERT_GE(weaponTag, 0);
        EXPECT_EQ(upper, lower->m_links[std::size_t(torsoTag)].m_child);
        EXPECT_EQ(head, upper->m_links[std::size_t(headTag)].m_child);
        EXPECT_TRUE(upper->m_links[std::size_t(weaponTag)].m_holdsModel);

        // All 25 animations, each inside the frames of the meshes that play it: deaths in both,
        // then the torso's (6 to 12) and the legs' (13 to 24).
        for (int a = 0; a < 25; ++a) {
            SCOPED_TRACE(a);
            const CMD3Animation animation = model->GetAnimation(a);
            EXPECT_GE(animation.m_fps, 15);
            EXPECT_LE(animation.m_fps, 20);
            EXPECT_GE(animation.m_firstFrame, 0);
            EXPECT_GE(animation.m_numFrames, 1);
            const int end = animation.m_firstFrame + animation.m_numFrames;
            if (a < 13) {
                EXPECT_LE(end, upper->m_frameCount);
            }
            if (a < 6 || a >= 13) {
                EXPECT_LE(end, lower->m_frameCount);
            }
        }
        // What characters play: a death that ends in its dead pose, and moving cycles.
        const CMD3Animation death = model->GetAnimation(0), dead = model->GetAnimation(1);
        EXPECT_GT(death.m_numFrames, 5);
        EXPECT_EQ(death.m_firstFrame + death.m_numFrames - 1, dead.m_firstFrame);
        for (int cycle : {11, 15, 16, 22})
            EXPECT_GT(model->GetAnimation(cycle).m_numFrames, 5) << cycle;
    }

    const CModel_MD3* launcher = Character("launcher.oz3");
    ASSERT_NE(nullptr, launcher);
    EXPECT_EQ(CModel_MD3::CHARACTER_WEAPON, launcher->GetCharacterKind());
    const CMD3Part* tube = launcher->GetPart("normal");
    ASSERT_NE(nullptr, tube);
    ASSERT_EQ(1u, tube->m_surfaces.size());
    ASSERT_NE(nullptr, tube->m_surfaces[0].m_material);
    EXPECT_EQ("models/weapons2/launcher/launcher.tga", tube->m_surfaces[0].m_material->GetName());

    // The hero made a character holding the launcher, and drawn.
    ASSERT_EQ("", Run("hero = CreateNPC('hero.oz3') launcher = CreateRangedWeapon('launcher.oz3', 'launcher', "
                      "'sight.tga') held = SetNPCCurrentWeapon(hero, launcher)"));
    EXPECT_EQ("true", Eval("held"));
    auto* hero = dynamic_cast<CNPC*>(Global("hero"));
    ASSERT_NE(nullptr, hero);
    ASSERT_NE(nullptr, hero->GetWeapon());
    EXPECT_EQ(launcher, hero->GetWeapon()->GetModel());
    hero->Draw();
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());

    EXPECT_EQ(std::vector<std::string>{}, Complaints());
}

} // namespace

#endif
