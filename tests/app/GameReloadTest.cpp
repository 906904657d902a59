// Reloading the game in the running engine: what the old run made is gone, startup.lua runs again,
// changed files are read again, a failing reload leaves an empty world that the next reload fills,
// F5 comes through the input like any key, and many reloads leave memory where one left it.

#include "app/Engine.h"
#include "app/FrameScript.h"
#include "app/GameReload.h"
#include "core/Timer.h"
#include "game/PlayerController.h"
#include "model/Model.h"
#include "model/ModelManager.h"
#include "physics/PhysicsSpace.h"
#include "render/Environment.h"
#include "render/GUI.h"
#include "render/Renderer.h"
#include "script/ScriptableEntity.h"
#include "sound/SoundEngine.h"
#include "support/LoadingFixture.h"
#include "support/ModelFiles.h"
#include "support/ScriptTest.h"
#include "support/SoundFiles.h"
#include "support/TempDir.h"
#include "support/WorldTest.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define VELMAR_RELOAD_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMAR_RELOAD_ASAN 1
#endif
#endif
#ifdef VELMAR_RELOAD_ASAN
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

namespace {

std::uint32_t s_reloadClock = 0;

std::uint32_t ReloadTestClock()
{
    return s_reloadClock;
}

// The bytes the process has allocated and not freed.
std::size_t AllocatedBytes()
{
#ifdef VELMAR_RELOAD_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// A game that makes one of everything a reload must take away.
const char* const kFullGame = R"(
print('startup ran')
crate = CreateDooDad('crate.ozm')
SetPosition(crate, 0, 5, 0)
local e = CreateScriptableEntity()
AttachScriptableEntityToTarget(e, crate)
CreateScriptableEntityProperty(e, 'ticks', 'number')
function Tick(entity) SetScriptableEntityProperty(entity, 'ticks', GetScriptableEntityProperty(entity, 'ticks') + 1) end
SetScriptableEntityEventFunction(e, 'OnThink', 'Tick')
CreateLabel('hello', 10, 10)
PlaySound(LoadSound('beep.wav'))
SetFrameFunction(function(dt) frames = (frames or 0) + 1 end)
SetKeyFunction(function(key, down) keys = (keys or '') .. key .. (down and '+' or '-') .. ' ' end)
EnableFog()
SetPlayerObject(crate)
SetMouseGrab(true)
leftover = 'from the old run'
)";

// What the running game holds; equal for two runs of the same game.
struct SWorldCounts
{
    std::size_t objects;
    std::size_t entities;
    std::size_t labels;
    int voices;
    bool frameFunction;
    bool keyFunction;
    bool fog;
    bool player;
    bool camera;
    bool grabAlways;

    bool operator==(const SWorldCounts&) const = default;
};

SWorldCounts Counts()
{
    return {CPhysicsSpace::Get().GetObjects().size(),
            CScriptableEntity::GetLiveCount(),
            CGUI::Get().GetAddedLabelCount(),
            CSoundEngine::Get().GetVoiceCount(),
            !CFrameScript::Get().GetFrameFunction().empty(),
            !CFrameScript::Get().GetKeyFunction().empty(),
            CEnvironment::Get().IsFogEnabled(),
            CPlayerController::Get().GetPlayerObject() != nullptr,
            CRenderer::Get().GetCamera() != nullptr,
            CInput::Get().GetMouseGrab() == CInput::EMouseGrab::Always};
}

constexpr SWorldCounts kEmptyWorld{0, 0, 0, 0, false, false, false, false, false, false};

class GameReloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::CopyDefaultFont();
        test::WriteBoxMesh("data/box.obj", {{"crate", {0, 0, 0}, {1, 1, 1}}});
        test::WriteModelDefinition("data/crate.ozm", "box.obj",
                                   "<box_geom name='shell' subgroup='crate' size_x='2' size_y='2' size_z='2'/>");
        test::WriteWav("data/beep.wav", 1, 8000, test::ToneSamples(1, 8000, 4000));
        s_reloadClock = 0;
        CTimer::Get().SetClock(&ReloadTestClock);
        CTimer::Get().Update();
    }

    void TearDown() override
    {
        velmar::ShutdownEngine();
        CTimer::Get().SetClock(nullptr);
    }

    // Starts the engine on the game in the temporary folder; what StartEngine answered.
    int Start(const std::string& startup, const velmar::SStartOptions& options = {})
    {
        test::WriteFile("startup.lua", startup);
        const std::string app = std::filesystem::read_symlink("/proc/self/exe").string();
        return velmar::StartEngine(app.c_str(), options);
    }

    // One frame 16 ms after the last; what RunFrame answered.
    int Frame()
    {
        s_reloadClock += 16;
        return velmar::RunFrame();
    }

    // Asks for a reload and runs the frame it happens in; the console lines printed meanwhile.
    std::vector<std::string> Reload()
    {
        velmar::RequestReload();
        return test::Console([&] { EXPECT_EQ(0, Frame()); });
    }

    test::CTempDir m_dir;
};

TEST_F(GameReloadTest, ReloadTakesAwayEverythingTheOldRunMadeAndRunsStartupAgain)
{
    ASSERT_EQ(0, Start(kFullGame));
    ASSERT_EQ(0, Frame());
    const SWorldCounts full = Counts();
    EXPECT_EQ((SWorldCounts{1, 1, 1, 1, true, true, true, true, true, true}), full);

    // The same game again: the same world, made once more, with nothing of the old run beside it.
    EXPECT_TRUE(test::HasLine(Reload(), "startup ran"));
    EXPECT_EQ(full, Counts());
    EXPECT_EQ("1", test::EvalLua("frames")) << "the frame function of the new run ran once";

    // A game that makes nothing shows that everything went with the old run.
    test::WriteFile("startup.lua", "print('empty game')\n");
    EXPECT_TRUE(test::HasLine(Reload(), "empty game"));
    EXPECT_EQ(kEmptyWorld, Counts());
    EXPECT_EQ("nil", test::EvalLua("leftover")) << "a new script host: no global of the old run";
    EXPECT_EQ("nil", test::EvalLua("Tick"));
    EXPECT_FALSE(CSoundEngine::Get().IsMusicPlaying());
    EXPECT_EQ(0, Frame());
    EXPECT_EQ(0, Frame());
}

TEST_F(GameReloadTest, ChangedFilesAreReadAgainAndUnchangedOnesStay)
{
    const char* game = "assert(LoadModel('crate.ozm')) beep = LoadSound('beep.wav') assert(beep)\n";
    ASSERT_EQ(0, Start(game));
    CModel* model = dynamic_cast<CModel*>(CModelManager::Get().FindResource("crate.ozm"));
    ASSERT_NE(nullptr, model);
    EXPECT_EQ(1u, model->GetSubgroups().size());
    CSound* sound = CSoundEngine::Get().LoadSound("beep.wav");
    ASSERT_NE(nullptr, sound);
    EXPECT_DOUBLE_EQ(0.5, sound->GetSeconds());

    // startup.lua alone changed: the caches keep what they loaded.
    test::WriteFile("startup.lua", std::string(game) + "print('changed script')\n");
    EXPECT_TRUE(test::HasLine(Reload(), "changed script"));
    EXPECT_EQ(model, CModelManager::Get().FindResource("crate.ozm"));
    EXPECT_EQ(sound, CSoundEngine::Get().LoadSound("beep.wav"));

    // The mesh and the sound changed: both are read again.
    test::WriteBoxMesh("data/box.obj", {{"crate", {0, 0, 0}, {1, 1, 1}}, {"lid", {0, 2, 0}, {1, 0.1f, 1}}});
    test::WriteWav("data/beep.wav", 1, 8000, test::ToneSamples(1, 8000, 8000));
    Reload();
    model = dynamic_cast<CModel*>(CModelManager::Get().FindResource("crate.ozm"));
    ASSERT_NE(nullptr, model);
    EXPECT_EQ(2u, model->GetSubgroups().size());
    sound = CSoundEngine::Get().LoadSound("beep.wav");
    ASSERT_NE(nullptr, sound);
    EXPECT_DOUBLE_EQ(1.0, sound->GetSeconds());

    // A folder added under data/ is searched from the reload on.
    test::WriteFile("startup.lua", "print(LoadModel('late.ozm'))\n");
    test::WriteModelDefinition("data/extra/late.ozm", "box.obj", "");
    EXPECT_TRUE(test::HasLine(Reload(), "true"));
}

TEST_F(GameReloadTest, AFailingReloadLeavesAnEmptyWorldAndTheNextReloadWorks)
{
    struct SCase
    {
        const char* label;
        const char* startup; // null: no startup.lua at all
        const char* console; // what the author is told
    };
    const SCase cases[] = {
        {"error after making things", "CreateDooDad('crate.ozm') CreateLabel('x', 1, 1)\nerror('boom')\n",
         "ERROR: Script error: startup.lua:2: boom"},
        {"syntax error", "x = = 1\n", "ERROR: Unable to run startup script: startup.lua:1: unexpected symbol near '='"},
        {"no startup.lua", nullptr, "WARNING: Unable to open startup.lua"},
    };
    ASSERT_EQ(0, Start(kFullGame));
    const SWorldCounts full = Counts();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.startup != nullptr)
            test::WriteFile("startup.lua", c.startup);
        else
            std::filesystem::remove("startup.lua");
        const std::vector<std::string> console = Reload();
        EXPECT_TRUE(test::HasLineStartingWith(console, c.console)) << test::JoinLines(console);
        EXPECT_TRUE(test::HasLineStartingWith(console, "ERROR: Unable to reload the game: ")) << test::JoinLines(console);
        EXPECT_EQ(kEmptyWorld, Counts());
        // The engine runs on, with an empty world.
        EXPECT_EQ(0, Frame());
        EXPECT_EQ(0, Frame());
        EXPECT_EQ("2", test::EvalLua("1 + 1")) << "the script host of the empty world is ready";

        test::WriteFile("startup.lua", kFullGame);
        EXPECT_TRUE(test::HasLine(Reload(), "startup ran"));
        EXPECT_EQ(full, Counts());
    }
}

SDL_Event KeyEvent(SDLKey key, bool down)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    return event;
}

TEST_F(GameReloadTest, F5FromTheInputReloadsAtTheNextFrameAndTheGameNeverSeesIt)
{
    ASSERT_EQ(0, Start(kFullGame));
    for (const SDL_Event& event :
         {KeyEvent(SDLK_a, true), KeyEvent(SDLK_F5, true), KeyEvent(SDLK_F5, false), KeyEvent(SDLK_a, false)}) {
        SDL_Event copy = event;
        ASSERT_EQ(0, SDL_PushEvent(&copy));
    }
    ASSERT_EQ(0, Frame());
    EXPECT_EQ("a+ a- ", test::EvalLua("keys"));
    EXPECT_TRUE(velmar::IsReloadRequested());

    std::vector<std::string> console = test::Console([&] { EXPECT_EQ(0, Frame()); });
    EXPECT_TRUE(test::HasLine(console, "startup ran"));
    EXPECT_FALSE(velmar::IsReloadRequested());
    EXPECT_EQ("nil", test::EvalLua("keys"));
    console = test::Console([&] { EXPECT_EQ(0, Frame()); });
    EXPECT_FALSE(test::HasLine(console, "startup ran")) << "one press, one reload";
}

TEST_F(GameReloadTest, WatchReloadsWhenAFileOfTheGameChanges)
{
    velmar::SStartOptions watch;
    watch.watch = true;
    for (const bool watching : {false, true}) {
        SCOPED_TRACE(watching ? "--watch" : "no --watch");
        ASSERT_EQ(0, Start("print('first')\n", watching ? watch : velmar::SStartOptions{}));
        test::WriteFile("data/notes.txt", "changed");
        // The files are looked at twice a second of wall-clock time.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        bool reloaded = false;
        test::Console([&] { reloaded = velmar::ReloadIfRequested(); });
        EXPECT_EQ(watching, reloaded);
        // Nothing changed since: no second reload.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        EXPECT_FALSE(velmar::ReloadIfRequested());
        velmar::ShutdownEngine();
        std::filesystem::remove("data/notes.txt");
    }
}

// 200 reloads of a small game that makes one of everything: every count, and the memory the
// process has allocated, end where the first reloads left them.
TEST_F(GameReloadTest, TwoHundredReloadsLeaveMemoryWhereOneLeftIt)
{
    ASSERT_EQ(0, Start(kFullGame));
    const SWorldCounts full = Counts();
    std::size_t settled = 0;
    std::size_t highest = 0;
    test::Console([&] {
        for (int reload = 1; reload <= 200; ++reload) {
            velmar::RequestReload();
            ASSERT_EQ(0, Frame());
            ASSERT_EQ(0, Frame());
            ASSERT_EQ(full, Counts()) << "reload " << reload;
            // The first reloads warm the allocator's and the libraries' caches up.
            if (reload == 10)
                settled = AllocatedBytes();
            if (reload > 10)
                highest = std::max(highest, AllocatedBytes());
        }
    });
    std::printf("allocated after reload 10: %zu bytes; highest after: %zu bytes\n", settled, highest);
    EXPECT_LE(highest, settled + 64 * 1024) << "what reloads 11..200 kept growing";
}

} // namespace
