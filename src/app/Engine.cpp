#include "app/Engine.h"

#include "app/FrameScript.h"
#include "app/TimeInputFunctions.h"
#include "app/GrabQuitFunctions.h"
#include "core/Console.h"
#include "core/Input.h"
#include "core/Log.h"
#include "core/Timer.h"
#include "game/DooDad.h"
#include "game/NPC.h"
#include "game/ObjectFunctions.h"
#include "game/ParticleSystem.h"
#include "game/PlayerCharacter.h"
#include "game/PlayerController.h"
#include "game/Projectile.h"
#include "game/Robot.h"
#include "game/Terrain.h"
#include "game/Weapon.h"
#include "game/WorldFunctions.h"
#include "model/ModelManager.h"
#include "physics/PhysicsSpace.h"
#include "physics/PhysicsWorld.h"
#include "render/CameraView.h"
#include "render/Environment.h"
#include "render/GUI.h"
#include "render/GUILabel.h"
#include "render/LabelFunctions.h"
#include "render/MaterialManager.h"
#include "render/Renderer.h"
#include "script/ScriptSystem.h"
#include "script/ScriptableEntityFunctions.h"
#include "vfs/FileSystem.h"

#include <charconv>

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
    if (StartEngine(argc > 0 ? argv[0] : nullptr) != 0)
        return -1;
    while (RunFrame() == 0) {
    }
    return ShutdownEngine();
}

int StartEngine(const char* appPath)
{
    if (InitEngine(appPath) != 0) {
        CLog::Get().Error("Unable to initialize!");
        ShutdownEngine();
        return -1;
    }
    const int ran = CScriptSystem::Get().RunStartupScript();
    // What the start-up script printed comes before the first frame, not at its end.
    CConsole::Get().Flush();
    // An interrupted start-up is a normal end: no frame runs (RunFrame), and the shut-down follows.
    if (ran != 0 && !CInput::Get().IsQuitRequested()) {
        CLog::Get().Error("Unable to run startup script!");
        ShutdownEngine();
        return -1;
    }
    return 0;
}

// The start-up steps, in order.
int InitEngine(const char* appPath)
{
    CLog::Get().Open();
    // Only the file system and the script host can fail the start.
    if (CFileSystem::Get().Init(appPath) != 0)
        return -1;
    if (CScriptSystem::Get().Init() != 0)
        return -1;
    CPhysicsWorld::Get().Init(); // also registers the joint functions
    CPhysicsSpace::Get().Init();
    CInput::Get().CatchQuitSignals(); // before the video start, so SDL keeps these handlers
    CRenderer::Get().Init();
    CEnvironment::Get().Init();
    CTerrain::Get().Init();
    CMaterialManager::Get().Init();
    CModelManager::Get().Init();
    RegisterScriptableEntityFunctions();
    RegisterLabelFunctions();
    RegisterWorldFunctions();
    RegisterTimeInputFunctions();
    RegisterGrabQuitFunctions();
    CScriptSystem& script = CScriptSystem::Get();
    script.RegisterFunction("CreateNPC", ScriptCreateNPC);
    script.RegisterFunction("SetNPCCurrentWeapon", ScriptSetNPCCurrentWeapon);
    script.RegisterFunction("GetNPCJoint", ScriptGetNPCJoint);
    script.RegisterFunction("FireWeapon", ScriptFireWeapon);
    script.RegisterFunction("SetNPCWeaponForward", ScriptSetNPCWeaponForward);
    script.RegisterFunction("CreatePlayerCharacter", ScriptCreatePlayerCharacter);
    RegisterObjectFunctions();
    script.RegisterFunction("SetPlayerObject", ScriptSetPlayerObject);
    script.RegisterFunction("CreateDooDad", ScriptCreateDooDad);
    script.RegisterFunction("GetWeaponForward", ScriptGetWeaponForward);
    script.RegisterFunction("CreateRangedWeapon", ScriptCreateRangedWeapon);
    script.RegisterFunction("CreateRangedWeaponProjectile", ScriptCreateRangedWeaponProjectile);
    script.RegisterFunction("CreateMeleeWeapon", ScriptCreateMeleeWeapon);
    script.RegisterFunction("CreateLinearParticleSystem", ScriptCreateLinearParticleSystem);
    script.RegisterFunction("CreateRadialParticleSystem", ScriptCreateRadialParticleSystem);
    script.RegisterFunction("CreateRobot", ScriptCreateRobot);
    script.RegisterFunction("GetClosestRobot", ScriptGetClosestRobot);
    CGUI::Get().CreateLabel("FPS: ", CGUI::kFrameRateLabelName, 0.0f, 20.0f);
    // A second start in one process makes a label the tree refuses; the first one is the one drawn.
    s_fpsLabel = dynamic_cast<CGUI_Label*>(CGUI::Get().FindWidget(CGUI::kFrameRateLabelName));
    return 0;
}

namespace {

int KeepFontAndReadClock()
{
    CMaterialManager::Get().LoadMaterial("defaultfont.ozf");
    CTimer::Get().WaitForNextFrame();
    CTimer::Get().Update();
    return 0;
}

int ReadInput()
{
    CInput& input = CInput::Get();
    if (input.Poll() != 0)
        return -1;
    CFrameScript& frameScript = CFrameScript::Get();
    frameScript.RunKeyFunction(input.GetKeyEvents());
    input.UpdateMouseGrab(frameScript.AreDefaultControlsOn());
    if (!frameScript.AreDefaultControlsOn())
        return 0;
    CPlayerController& player = CPlayerController::Get();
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
    return 0;
}

int EndFrame()
{
    CRenderer::Get().EndFrame();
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
    {"GUI update", UpdateGUI},
    {"culling and drawing", DrawVisibleObjects},
    {"billboards", DrawBillboards},
    {"GUI drawing", DrawGUI},
    {"buffer swap", EndFrame},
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
    for (const SFrameStep& step : kFrameSteps)
        if (step.run() != 0)
            return -1;
    return CInput::Get().IsQuitRequested() ? -1 : 0;
}

// The shut-down steps, in order, each named in the log first so that a run's log shows how far
// its shut-down got.
int ShutdownEngine()
{
    CLog& log = CLog::Get();
    log.Info("Shutting down the terrain");
    CTerrain::Get().Shutdown();
    log.Info("Shutting down the renderer");
    // With the renderer goes what scripts put on screen; the widget tree itself lives until exit.
    CGUI::Get().Shutdown();
    CRenderer::Get().Shutdown();
    log.Info("Shutting down the collision space");
    CPhysicsSpace::Get().Shutdown();
    log.Info("Shutting down the physics world");
    CPhysicsWorld::Get().Shutdown();
    log.Info("Shutting down the script host");
    CScriptSystem::Get().Shutdown();
    log.Info("Shutting down the file system");
    CFileSystem::Get().Shutdown();
    log.Info("Closing the log");
    log.Close();
    return 0;
}

} // namespace velmar
