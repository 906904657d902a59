/*
 * Carries the game from start to exit: it brings the subsystems up in a fixed order, runs the
 * start-up script, repeats one frame until the input poll reports a quit, then takes everything
 * down. Nothing is stored here; each step reaches its subsystem through a process-wide Get(), so
 * the order of the calls is what this code maintains. Steps answer 0 to go on and nonzero to stop.
 */
#include "core/Engine.h"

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
#include "model/ModelManager.h"
#include "physics/PhysicsSpace.h"
#include "physics/PhysicsWorld.h"
#include "render/CameraView.h"
#include "render/Environment.h"
#include "render/GUI.h"
#include "render/GUILabel.h"
#include "render/MaterialManager.h"
#include "render/Renderer.h"
#include "script/ScriptSystem.h"
#include "script/ScriptableEntityFunctions.h"
#include "vfs/FileSystem.h"

#include <sstream>

namespace velmar {

namespace {

// SDL 1.2 key codes.
constexpr int kKeyUp = 273;
constexpr int kKeySpace = 32;

} // namespace

int main(int argc, char** argv)
{
    // A failed start has already shut itself down, so returning here without ShutdownEngine avoids
    // doing it twice.
    if (StartEngine(argc > 0 ? argv[0] : nullptr) != 0)
        return -1;
    // The body is empty because the whole frame runs inside the condition.
    while (RunFrame() == 0) {
    }
    return ShutdownEngine();
}

int StartEngine(const char* appPath)
{
    if (InitEngine(appPath) != 0) {
        // Logged before the shut-down, which closes the log.
        CLog::Get().Error("Unable to initialize!");
        // The full shut-down runs even when InitEngine stopped at its first step, so every
        // Shutdown it calls must cope with a subsystem whose Init never ran.
        ShutdownEngine();
        return -1;
    }
    // Runs after InitEngine, so the script finds every function registered there.
    if (CScriptSystem::Get().RunStartupScript() != 0) {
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
    // Also clears any quit left from an earlier start, which would otherwise end this one at its
    // first poll.
    CInput::Get().CatchQuitSignals(); // before the video start, so SDL keeps these handlers
    CRenderer::Get().Init();
    CEnvironment::Get().Init();
    CTerrain::Get().Init();
    CMaterialManager::Get().Init();
    CModelManager::Get().Init();
    RegisterScriptableEntityFunctions();
    CScriptSystem& script = CScriptSystem::Get();
    // The quoted names are what scripts call; changing one breaks the scripts that use it.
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
    // RunFrame finds this label again by the name "txtFPS"; the two strings must match.
    CGUI::Get().CreateLabel("FPS: ", "txtFPS", 0.0f, 20.0f);
    return 0;
}

// The steps of one frame, in order.
int RunFrame()
{
    CMaterialManager::Get().LoadMaterial("defaultfont.ozf");
    CTimer::Get().Update();
    // A quit leaves before the physics step and the drawing, so the last frame is cut short.
    if (CInput::Get().Poll() != 0)
        return -1;

    int dx = 0, dy = 0;
    CInput& input = CInput::Get();
    input.GetRelativeMouseState(&dx, &dy);
    CPlayerController& player = CPlayerController::Get();
    // 12 pixels of vertical motion pitch by 0.1; 10 pixels to the right yaw by -0.1.
    player.Pitch(float(dy) / 120.0f);
    player.Yaw(-float(dx) / 100.0f);
    if (input.IsKeyDown(kKeyUp))
        player.MoveForward();
    else
        player.StopMoving();
    // Tests held state, not presses, so Fire is called again every frame while either is down. The
    // click that takes back a released pointer reads as up and does not fire.
    if (input.IsKeyDown(kKeySpace) || input.IsLeftButtonDown())
        player.Fire();
    // Comes before the step, so objects already dead are neither simulated nor drawn this frame.
    CPhysicsSpace::Get().DeleteDeadObjects();
    CPhysicsWorld::Get().Step();
    player.Update();
    CEnvironment::Get().UpdateLights();

    std::ostringstream fps;
    fps << "FPS: " << CTimer::Get().GetFPS();
    // The cast gives null for a missing widget as well as for one of another type; either way the
    // text update is skipped.
    if (auto* label = dynamic_cast<CGUI_Label*>(CGUI::Get().FindWidget("txtFPS")))
        label->m_text = fps.str();
    CGUI::Get().ProcessMouse();

    CRenderer& renderer = CRenderer::Get();
    // Without a camera or window only the world is skipped; billboards, GUI and EndFrame still
    // run.
    if (CCameraView* camera = renderer.GetCamera(); camera && renderer.HasWindow()) {
        camera->Apply();
        CPhysicsSpace::Get().DrawVisible();
    }
    renderer.DrawBillboards();
    CGUI::Get().Draw();
    renderer.EndFrame();
    return 0;
}

// The shut-down steps, in order, each named in the log first so that a run's log shows how far
// its shut-down got.
int ShutdownEngine()
{
    CLog& log = CLog::Get();
    log.Info("Shutting down the terrain");
    CTerrain::Get().Shutdown();
    log.Info("Shutting down the renderer");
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
    // Last, since every step above writes to the log first.
    log.Close();
    return 0;
}

} // namespace velmar
