#include "app/Engine.h"

#include "app/CommandLine.h"
#include "app/EngineParts.h"
#include "app/FrameScript.h"
#include "app/GameReload.h"
#include "app/InGameConsole.h"
#include "app/NewGame.h"
#include "app/PlayThrough.h"
#include "core/Console.h"
#include "core/Input.h"
#include "core/Log.h"
#include "core/Timer.h"
#include "core/Version.h"
#include "game/PlayerController.h"
#include "game/SoundFunctions.h"
#include "physics/PhysicsSpace.h"
#include "physics/PhysicsWorld.h"
#include "render/CameraView.h"
#include "render/Environment.h"
#include "render/GUI.h"
#include "render/GUILabel.h"
#include "render/MaterialManager.h"
#include "render/Renderer.h"
#include "script/ScriptSystem.h"
#include "sound/SoundEngine.h"
#include "vfs/FileSystem.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace velmar {

namespace {

// SDL 1.2 key codes.
constexpr int kKeyUp = 273;
constexpr int kKeySpace = 32;

// The frame-rate label, found once after it is made: widgets are never taken out of the tree, so
// it lives until process exit.
CGUI_Label* s_fpsLabel = nullptr;

} // namespace

int main(int argc, char** argv)
{
    const SCommandLine line = ParseCommandLine(argc, argv);
    switch (line.action) {
    case SCommandLine::EAction::Help:
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    case SCommandLine::EAction::Version:
        std::printf("velmar %s\n", kEngineVersion);
        return 0;
    case SCommandLine::EAction::UsageError:
        std::fprintf(stderr, "velmar: %s\n%s", line.error.c_str(), UsageText().c_str());
        return 2;
    case SCommandLine::EAction::NewGame:
        return WriteNewGame(line.newFolder);
    case SCommandLine::EAction::Run:
        break;
    }

    // The program's path is read again once the game's folder is the working one.
    std::error_code error;
    std::string appPath = argc > 0 && argv[0] ? argv[0] : "";
    if (appPath.find('/') != std::string::npos)
        appPath = std::filesystem::absolute(appPath, error).string();
    if (!line.gameFolder.empty()) {
        // The game's data/, its startup.lua and its log.html are all its folder's.
        if (!std::filesystem::is_directory(line.gameFolder, error) || ::chdir(line.gameFolder.c_str()) != 0) {
            std::fprintf(stderr, "velmar: no game folder \"%s\"\n%s", line.gameFolder.c_str(), UsageText().c_str());
            return 2;
        }
    }

    CLog::Get().SetQuiet(line.quiet);
    const SStartOptions options{line.fullscreen, line.fps, line.recordFile, line.replayFile, line.watch};
    if (StartEngine(appPath.empty() ? nullptr : appPath.c_str(), options) != 0) {
        std::fprintf(stderr, "velmar: %s\n", GetStartFailure().c_str());
        return 1;
    }
    while (RunFrame() == 0) {
    }
    // Before the shut-down: a recording's last check reads the world as the last frame left it.
    const int status = CPlayThrough::Get().Finish();
    ShutdownEngine();
    return status;
}

namespace {

std::string s_startFailure;

// The working folder as a person would look for it.
std::string WorkingFolder()
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? std::string(".") : folder.string();
}

// Why the start-up script did not run, asked while the file system is still mounted.
std::string WhyTheScriptDidNotRun()
{
    const std::string folder = WorkingFolder();
    if (!CFileSystem::Get().Exists("startup.lua"))
        return "the game cannot start: no startup.lua in " + folder + " (looked for " + folder + "/startup.lua, " +
               folder + "/data/startup.lua and the archives in " + folder + "/data)";
    return "the game cannot start: startup.lua in " + folder + " stopped with an error (see above, and " + folder +
           "/log.html)";
}

} // namespace

const std::string& GetStartFailure()
{
    return s_startFailure;
}


int RunGameScript(const SStartOptions& options)
{
    // Before the script, so that the window it opens is already as asked (vertical sync off
    // under a frame-rate limit, full screen); the limit again after it, as the player's word wins.
    if (options.fullscreen)
        CRenderer::Get().SetFullscreen(true);
    if (options.frameRateLimit >= 0.0)
        CFrameScript::Get().SetFrameRateLimit(options.frameRateLimit);
    const int ran = CScriptSystem::Get().RunStartupScript();
    // What the start-up script printed comes before the first frame, not at its end.
    CConsole::Get().Flush();
    if (ran == 0 && options.frameRateLimit >= 0.0)
        CFrameScript::Get().SetFrameRateLimit(options.frameRateLimit);
    return ran;
}

int StartEngine(const char* appPath, const SStartOptions& options)
{
    s_startFailure.clear();
    CInGameConsole::Get().Reset();
    // A replay runs faster than sound plays: it plays as a game without a device does.
    CSoundEngine::Get().SetSilent(!options.replayFile.empty());
    if (InitEngine(appPath) != 0) {
        CLog::Get().Error("Unable to initialize!");
        ShutdownEngine();
        return -1;
    }
    WatchGameFiles(options);
    if (std::string why; CPlayThrough::Get().Begin(options.recordFile, options.replayFile, &why) != 0) {
        s_startFailure = why;
        CLog::Get().Error(why);
        ShutdownEngine();
        return -1;
    }
    // An interrupted start-up is a normal end: no frame runs (RunFrame), and the shut-down follows.
    if (RunGameScript(options) != 0 && !CInput::Get().IsQuitRequested()) {
        s_startFailure = WhyTheScriptDidNotRun();
        CLog::Get().Error("Unable to run startup script!");
        CPlayThrough::Get().Finish();
        ShutdownEngine();
        return -1;
    }
    CPlayThrough::Get().AfterStartup();
    return 0;
}

// The start-up steps, in order (EngineParts.cpp).
int InitEngine(const char* appPath)
{
    std::string why;
    const int started = StartEngineParts(appPath, &why);
    // A label made by an earlier start in this process is the one drawn.
    s_fpsLabel = dynamic_cast<CGUI_Label*>(CGUI::Get().FindWidget(CGUI::kFrameRateLabelName));
    s_startFailure = started == 0 ? std::string() : "the game cannot start in " + WorkingFolder() + ": " + why;
    return started;
}

namespace {

int KeepFontAndReadClock()
{
    CMaterialManager::Get().LoadMaterial("defaultfont.ozf");
    CPlayThrough::Get().ReadClock();
    return 0;
}

int ReadInput()
{
    CInput& input = CInput::Get();
    if (CPlayThrough::Get().Poll() != 0)
        return -1;
    CFrameScript& frameScript = CFrameScript::Get();
    // F5 is the engine's in any case; while the in-game console is open it has the other keys, and
    // the built-in controls rest.
    CInGameConsole& console = CInGameConsole::Get();
    frameScript.RunKeyFunction(console.TakeKeyEvents(TakeReloadKey(input.GetKeyEvents())));
    const bool resting = console.IsOpen();
    input.UpdateMouseGrab(frameScript.AreDefaultControlsOn() && !resting);
    if (!frameScript.AreDefaultControlsOn())
        return 0;
    CPlayerController& player = CPlayerController::Get();
    if (resting) {
        player.StopMoving();
        return 0;
    }
    if (!input.IsPointerLetGo()) {
        int dx = 0, dy = 0;
        input.GetMouseMotion(&dx, &dy);
        player.Pitch(float(dy) / 120.0f);
        player.Yaw(-float(dx) / 100.0f);
    }
    if (input.IsKeyDown(kKeyUp))
        player.MoveForward();
    else
        player.StopMoving();
    if (input.IsKeyDown(kKeySpace) || input.IsLeftButtonDown())
        player.Fire();
    return 0;
}

int RunFrameFunction()
{
    CFrameScript::Get().RunFrameFunction(CTimer::Get().GetFrameTime());
    return 0;
}

int DeleteDeadObjects()
{
    CPhysicsSpace::Get().DeleteDeadObjects();
    CGUI::Get().SweepDeletedLabels();
    return 0;
}

int StepPhysics()
{
    CPhysicsWorld::Get().Step();
    return 0;
}

int FollowPlayerAndLights()
{
    CPlayerController::Get().Update();
    CEnvironment::Get().UpdateLights();
    return 0;
}

int UpdateGUI()
{
    // Written in place: the label keeps its buffer from frame to frame. to_chars' general format
    // reads as an ostream's default ("62.5", "inf").
    if (s_fpsLabel != nullptr) {
        char text[48] = "FPS: ";
        constexpr std::size_t prefix = 5;
        const auto written = std::to_chars(text + prefix, text + sizeof text, CTimer::Get().GetFPS(),
                                           std::chars_format::general, 6);
        s_fpsLabel->m_text.assign(text, written.ptr);
    }
    CGUI::Get().ProcessMouse();
    return 0;
}

int DrawVisibleObjects()
{
    CRenderer& renderer = CRenderer::Get();
    if (CCameraView* camera = renderer.GetCamera(); camera && renderer.HasWindow()) {
        camera->Apply();
        CPhysicsSpace::Get().DrawVisible();
    }
    return 0;
}

int DrawBillboards()
{
    CRenderer::Get().DrawBillboards();
    return 0;
}

int DrawGUI()
{
    CGUI::Get().Draw();
    CInGameConsole::Get().Draw();
    return 0;
}

int EndFrame()
{
    CRenderer::Get().EndFrame();
    return 0;
}

// The recording's checks every so many frames, or a replay's comparison with them.
int CheckPlayThrough()
{
    CPlayThrough::Get().EndFrame();
    return 0;
}

// The frame's console lines (the engine's and the scripts' prints) leave in one write when they
// go to a file or a pipe (see CConsole).
int FlushConsole()
{
    CConsole::Get().Flush();
    return 0;
}

// The steps of one frame, in order.
constexpr SFrameStep kFrameSteps[] = {
    {"clock", KeepFontAndReadClock},
    {"input", ReadInput},
    {"frame function", RunFrameFunction},
    {"deletion", DeleteDeadObjects},
    {"physics", StepPhysics},
    {"player and lights", FollowPlayerAndLights},
    {"sound", UpdateSoundFrame},
    {"GUI update", UpdateGUI},
    {"culling and drawing", DrawVisibleObjects},
    {"billboards", DrawBillboards},
    {"GUI drawing", DrawGUI},
    {"buffer swap", EndFrame},
    {"recording", CheckPlayThrough},
    {"console", FlushConsole},
};

} // namespace

std::span<const SFrameStep> GetFrameSteps()
{
    return kFrameSteps;
}

int RunFrame()
{
    // Checked before and after: Quit() and an interrupt end the game once the frame they came in is over.
    if (CInput::Get().IsQuitRequested())
        return -1;
    // Between two frames, when F5, a change of the game's files (--watch) or a replay asked for one.
    CPlayThrough::Get().BeforeFrame();
    if (ReloadIfRequested())
        CPlayThrough::Get().NoteReload();
    for (const SFrameStep& step : kFrameSteps)
        if (step.run() != 0)
            return -1;
    return CInput::Get().IsQuitRequested() ? -1 : 0;
}

// The shut-down steps, in order (EngineParts.cpp), each named in the log first so that a run's log
// shows how far its shut-down got.
int ShutdownEngine()
{
    ForgetGameFiles();
    return StopEngineParts();
}

} // namespace velmar
