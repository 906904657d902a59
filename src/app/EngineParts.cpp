// Design notes:
// - One table serves the start, the shut-down and a reload, so the three orders cannot drift
//   apart: a reload is the game parts' stops in the shut-down order, then their starts in the
//   start-up order, which is exactly what a shut-down followed by a start does to them.
// - A subsystem that is partly the window's and partly the game's is two parts side by side: the
//   renderer (video and window; the game's video functions, shading mode and labels) and the
//   sound (the device; the voices and the music). The game part comes after its host part, so
//   that it stops first.
// - Only the parts that the log has always named on the way down carry a message, so that a
//   run's log reads as it did before reloads existed.

#include "app/EngineParts.h"

#include "app/GrabQuitFunctions.h"
#include "app/TimeInputFunctions.h"
#include "core/Input.h"
#include "core/Log.h"
#include "game/DooDad.h"
#include "game/NPC.h"
#include "game/ObjectFunctions.h"
#include "game/ParticleSystem.h"
#include "game/PlayerCharacter.h"
#include "game/PlayerController.h"
#include "game/Projectile.h"
#include "game/Robot.h"
#include "game/SoundFunctions.h"
#include "game/Terrain.h"
#include "game/Weapon.h"
#include "game/WorldFunctions.h"
#include "model/ModelManager.h"
#include "physics/PhysicsSpace.h"
#include "physics/PhysicsWorld.h"
#include "render/Environment.h"
#include "render/GUI.h"
#include "render/LabelFunctions.h"
#include "render/MaterialManager.h"
#include "render/Renderer.h"
#include "render/WindowFunctions.h"
#include "script/ScriptSystem.h"
#include "script/ScriptableEntityFunctions.h"
#include "sound/SoundEngine.h"
#include "vfs/FileSystem.h"

#include <span>

namespace velmar {

namespace {

// The running program's path, for the file system's start; set by StartEngineParts.
const char* s_partsAppPath = nullptr;
std::string* s_partsFailure = nullptr;

int FailPart(const std::string& why)
{
    if (s_partsFailure != nullptr)
        *s_partsFailure = why;
    return -1;
}

int StartLog()
{
    CLog::Get().Open();
    return 0;
}

int StopLog()
{
    CLog::Get().Close();
    return 0;
}

int StartFileSystem()
{
    return CFileSystem::Get().Init(s_partsAppPath) == 0 ? 0 : FailPart("the file system did not start (see log.html)");
}

int StopFileSystem()
{
    return CFileSystem::Get().Shutdown();
}

int StartScriptHost()
{
    return CScriptSystem::Get().Init() == 0 ? 0 : FailPart("the script host did not start");
}

int StopScriptHost()
{
    return CScriptSystem::Get().Shutdown();
}

int StartPhysicsWorld()
{
    CPhysicsWorld::Get().Init(); // also registers the joint functions
    return 0;
}

int StopPhysicsWorld()
{
    return CPhysicsWorld::Get().Shutdown();
}

int StartCollisionSpace()
{
    CPhysicsSpace::Get().Init();
    return 0;
}

int StopCollisionSpace()
{
    return CPhysicsSpace::Get().Shutdown();
}

int CatchQuitSignals()
{
    CInput::Get().CatchQuitSignals(); // before the video start, so SDL keeps these handlers
    return 0;
}

int StartVideo()
{
    return CRenderer::Get().Init() == 0 ? 0 : FailPart(CRenderer::Get().GetVideoProblem());
}

int StopVideo()
{
    return CRenderer::Get().Shutdown();
}

int StartGameVideo()
{
    CRenderer::Get().RegisterScriptFunctions();
    return 0;
}

// What scripts put on screen goes; the widget tree itself lives until exit.
int StopGameVideo()
{
    return CGUI::Get().Shutdown();
}

int StartEnvironment()
{
    return CEnvironment::Get().Init();
}

int StartTerrain()
{
    return CTerrain::Get().Init();
}

int StopTerrain()
{
    return CTerrain::Get().Shutdown();
}

int StartMaterials()
{
    return CMaterialManager::Get().Init();
}

int StartModels()
{
    return CModelManager::Get().Init();
}

int StartSoundDevice()
{
    CSoundEngine::Get().Init(); // without a device, one warning and silence: never a failed start
    return 0;
}

// Voices let go of the objects they follow before the objects go.
int StopSoundDevice()
{
    return CSoundEngine::Get().Shutdown();
}

int StopVoices()
{
    return CSoundEngine::Get().EndVoices();
}

int RegisterGameFunctions()
{
    RegisterScriptableEntityFunctions();
    RegisterLabelFunctions();
    RegisterWorldFunctions();
    RegisterTimeInputFunctions();
    RegisterGrabQuitFunctions();
    RegisterWindowFunctions();
    RegisterSoundFunctions();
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
    return 0;
}

// A second start in one process makes a label the tree refuses; the first one is the one drawn.
int MakeFrameRateLabel()
{
    CGUI::Get().CreateLabel("FPS: ", CGUI::kFrameRateLabelName, 0.0f, 20.0f);
    return 0;
}

enum class ELayer { Host, Game };

struct SEnginePart
{
    ELayer layer;
    int (*start)();
    int (*stop)();            // null: nothing to stop
    const char* stopMessage;  // logged before the stop; null: none
};

constexpr SEnginePart kEngineParts[] = {
    {ELayer::Host, StartLog, StopLog, "Closing the log"},
    {ELayer::Host, StartFileSystem, StopFileSystem, "Shutting down the file system"},
    {ELayer::Game, StartScriptHost, StopScriptHost, "Shutting down the script host"},
    {ELayer::Game, StartPhysicsWorld, StopPhysicsWorld, "Shutting down the physics world"},
    {ELayer::Game, StartCollisionSpace, StopCollisionSpace, "Shutting down the collision space"},
    {ELayer::Host, CatchQuitSignals, nullptr, nullptr},
    {ELayer::Host, StartVideo, StopVideo, "Shutting down the renderer"},
    {ELayer::Game, StartGameVideo, StopGameVideo, nullptr},
    {ELayer::Game, StartEnvironment, nullptr, nullptr},
    {ELayer::Game, StartTerrain, StopTerrain, "Shutting down the terrain"},
    {ELayer::Game, StartMaterials, nullptr, nullptr},
    {ELayer::Game, StartModels, nullptr, nullptr},
    {ELayer::Host, StartSoundDevice, StopSoundDevice, "Shutting down the sound"},
    {ELayer::Game, nullptr, StopVoices, nullptr},
    {ELayer::Game, RegisterGameFunctions, nullptr, nullptr},
    {ELayer::Host, MakeFrameRateLabel, nullptr, nullptr},
};

int StartParts(bool gameOnly, std::string* failure)
{
    s_partsFailure = failure;
    int result = 0;
    for (const SEnginePart& part : kEngineParts) {
        if ((gameOnly && part.layer != ELayer::Game) || part.start == nullptr)
            continue;
        if (part.start() != 0) {
            result = -1;
            break;
        }
    }
    s_partsFailure = nullptr;
    return result;
}

void StopParts(bool gameOnly)
{
    for (auto part = std::rbegin(kEngineParts); part != std::rend(kEngineParts); ++part) {
        if ((gameOnly && part->layer != ELayer::Game) || part->stop == nullptr)
            continue;
        if (part->stopMessage != nullptr)
            CLog::Get().Info(part->stopMessage);
        part->stop();
    }
}

} // namespace

int StartEngineParts(const char* appPath, std::string* failure)
{
    s_partsAppPath = appPath;
    return StartParts(false, failure);
}

int StopEngineParts()
{
    StopParts(false);
    return 0;
}

int StopGameParts()
{
    StopParts(true);
    return 0;
}

int StartGameParts(std::string* failure)
{
    return StartParts(true, failure);
}

} // namespace velmar
