// Script functions on characters, objects, the ground and robots. Open cases and their answers:
// - A character whose health is gone (dying or dead) takes the movement and turn commands without
//   moving: the player controller's own commands would otherwise raise a dead guard to run again.
//   The player character gets its health back as it dies, so it always obeys.
// - DeleteObject keeps the object until the frame's deletion step (see ObjectDeletion.cpp): the
//   handle works until then, and a second DeleteObject meanwhile is refused as already deleted.
// - CastRay meets only what rays may meet: smoke and a character's upper sphere let rays through,
//   as they do for the engine's own rays; a character's lower sphere still stops a ray aimed at
//   the character's position. The normal faces the ray's start, also when the ray starts inside.
// - GetTerrainHeight answers for the terrain loaded last; nil where it has no ground.

#include "game/WorldFunctions.h"

#include "game/NPC.h"
#include "game/Object.h"
#include "game/ObjectFunctions.h"
#include "game/ObjectDeletion.h"
#include "game/Robot.h"
#include "game/Terrain.h"
#include "physics/PhysicsSpace.h"
#include "render/GUI.h"
#include "render/GUILabel.h"
#include "script/ArgumentChecks.h"
#include "script/ScriptSystem.h"

#include <cmath>
#include <string>

namespace world_functions {

using S = CScriptSystem;
using namespace ScriptArgs;

constexpr const char* kCharacter = "a character";
constexpr const char* kObject = "an object";

int Answer(lua_State* L, bool value)
{
    S::PushBoolean(L, value);
    return 1;
}

int Nothing(lua_State* L)
{
    S::PushNil(L);
    return 1;
}

// character: runs one of the character's own commands.
int Command(lua_State* L, const char* function, void (CNPC::*command)())
{
    S::CheckArgCount(L, 1);
    CNPC* character = ReadTargetAs<CNPC>(L, -1, function, kCharacter);
    if (character != nullptr && character->IsAlive())
        (character->*command)();
    return Answer(L, character != nullptr);
}

int MoveForward(lua_State* L)
{
    return Command(L, "MoveForward", &CNPC::MoveForward);
}

int MoveBackward(lua_State* L)
{
    return Command(L, "MoveBackward", &CNPC::MoveBackward);
}

int StopMoving(lua_State* L)
{
    return Command(L, "StopMoving", &CNPC::StopMoving);
}

int Turn(lua_State* L)
{
    S::CheckArgCount(L, 3);
    CNPC* character = ReadTargetAs<CNPC>(L, -3, "Turn", kCharacter);
    float yaw = 0.0f, pitch = 0.0f;
    if (character == nullptr || !ReadFinite(L, -2, "Turn", "yaw", &yaw) || !ReadFinite(L, -1, "Turn", "pitch", &pitch))
        return Answer(L, false);
    // In the player controller's order: the tilt, then the turn.
    if (character->IsAlive()) {
        character->Pitch(pitch);
        character->Yaw(yaw);
    }
    return Answer(L, true);
}

int GetHealth(lua_State* L)
{
    S::CheckArgCount(L, 1);
    CNPC* character = ReadTargetAs<CNPC>(L, -1, "GetHealth", kCharacter);
    if (character == nullptr)
        return Nothing(L);
    S::PushNumber(L, float(character->GetHealth()));
    return 1;
}

int ApplyDamage(lua_State* L)
{
    S::CheckArgCount(L, 2);
    CObject* object = ReadTargetAs<CObject>(L, -2, "ApplyDamage", kObject);
    float amount = 0.0f;
    if (object == nullptr || !ReadFinite(L, -1, "ApplyDamage", "amount", &amount))
        return Answer(L, false);
    object->ApplyDamage(amount);
    return Answer(L, true);
}

int DeleteObject(lua_State* L)
{
    S::CheckArgCount(L, 1);
    if (ReadLiveHandle(L, -1, "DeleteObject", "an object or a label").IsNull())
        return Answer(L, false);
    if (auto* label = static_cast<CGUI_Label*>(S::GetHandle(L, -1, EHandleKind::Label))) {
        if (!CGUI::Get().DeleteLabel(label)) {
            S::WarnRefused(L, "DeleteObject", "the label is already deleted");
            return Answer(L, false);
        }
        return Answer(L, true);
    }
    auto* object = dynamic_cast<CObject*>(S::GetTarget(L, -1));
    if (object == nullptr) {
        WarnWrongKind(L, -1, "DeleteObject", "an object or a label");
        return Answer(L, false);
    }
    if (!ScheduleDeletion(object)) {
        S::WarnRefused(L, "DeleteObject", "the object is already deleted");
        return Answer(L, false);
    }
    return Answer(L, true);
}

int GetKind(lua_State* L)
{
    S::CheckArgCount(L, 1);
    const SHandle handle = ReadLiveHandle(L, -1, "GetKind", "a handle");
    const char* kind = handle.IsNull() ? nullptr : S::GetKindName(handle);
    if (kind == nullptr)
        return Nothing(L);
    S::PushString(L, kind);
    return 1;
}

int GetTerrainHeight(lua_State* L)
{
    S::CheckArgCount(L, 2);
    float x = 0.0f, z = 0.0f, height = 0.0f;
    if (!ReadFinite(L, -2, "GetTerrainHeight", "x", &x) || !ReadFinite(L, -1, "GetTerrainHeight", "z", &z) ||
        !CTerrain::Get().GetHeight(x, z, &height))
        return Nothing(L);
    S::PushNumber(L, height);
    return 1;
}

int CastRay(lua_State* L)
{
    const int count = S::GetArgCount(L);
    if (count < 3 || count > 4)
        S::RaiseWrongCountError(L);
    // From the first argument up, whatever the count.
    const int first = -count;
    float from[3], direction[3], length = 0.0f;
    if (!ReadFiniteVector(L, first, "CastRay", "from", from) ||
        !ReadFiniteVector(L, first + 1, "CastRay", "direction", direction) ||
        !ReadFinite(L, first + 2, "CastRay", "length", &length))
        return Nothing(L);
    const CVector3 start(from[0], from[1], from[2]);
    const CVector3 way(direction[0], direction[1], direction[2]);
    // In double precision, as the ray is made: a tiny direction still has one.
    if (!(double(way.x) * way.x + double(way.y) * way.y + double(way.z) * way.z > 0.0)) {
        S::WarnRefused(L, "CastRay", "direction has no length");
        return Nothing(L);
    }
    if (!(length > 0.0f)) {
        S::WarnRefused(L, "CastRay", "length is not above 0");
        return Nothing(L);
    }
    const CObject* ignore = nullptr;
    if (count == 4 && !IsNil(L, -1)) {
        ignore = ReadTargetAs<CObject>(L, -1, "CastRay", "an object to ignore");
        if (ignore == nullptr)
            return Nothing(L);
    }
    SRayContact hit;
    if (!CPhysicsSpace::Get().FindRayHit(start, way, length, ignore, &hit))
        return Nothing(L);
    if (hit.owner != nullptr)
        S::PushHandle(L, static_cast<CScriptableEntityTarget*>(hit.owner));
    else
        S::PushBoolean(L, true);
    PushVector3(L, hit.point);
    PushVector3(L, hit.normal);
    return 3;
}

int SetRobotArea(lua_State* L)
{
    S::CheckArgCount(L, 5);
    SRobotArea area;
    float height = 0.0f;
    if (!ReadFinite(L, -5, "SetRobotArea", "minX", &area.minX) || !ReadFinite(L, -4, "SetRobotArea", "minZ", &area.minZ) ||
        !ReadFinite(L, -3, "SetRobotArea", "maxX", &area.maxX) || !ReadFinite(L, -2, "SetRobotArea", "maxZ", &area.maxZ) ||
        !ReadFinite(L, -1, "SetRobotArea", "spawnHeight", &height))
        return Answer(L, false);
    if (const char* reason = CRobot::SetArea(area, height)) {
        S::WarnRefused(L, "SetRobotArea", reason);
        return Answer(L, false);
    }
    return Answer(L, true);
}

int SetRobotReinforcements(lua_State* L)
{
    S::CheckArgCount(L, 2);
    float minimum = 0.0f, batch = 0.0f;
    if (!ReadFinite(L, -2, "SetRobotReinforcements", "minimum", &minimum) ||
        !ReadFinite(L, -1, "SetRobotReinforcements", "batch", &batch))
        return Answer(L, false);
    if (const char* reason = CRobot::SetReinforcements(S::GetInteger(L, -2), S::GetInteger(L, -1))) {
        S::WarnRefused(L, "SetRobotReinforcements", reason);
        return Answer(L, false);
    }
    const SRobotSettings& used = CRobot::GetSettings();
    if (float(used.minimum) < std::trunc(minimum) || float(used.batch) < std::trunc(batch))
        S::WarnRefused(L, "SetRobotReinforcements",
                       "cut to a minimum of " + std::to_string(used.minimum) + " and a batch of " +
                           std::to_string(used.batch));
    return Answer(L, true);
}

} // namespace world_functions

int RegisterWorldFunctions()
{
    namespace w = world_functions;
    CRobot::ResetSettings();
    CScriptSystem& script = CScriptSystem::Get();
    script.RegisterFunction("MoveForward", w::MoveForward);
    script.RegisterFunction("MoveBackward", w::MoveBackward);
    script.RegisterFunction("StopMoving", w::StopMoving);
    script.RegisterFunction("Turn", w::Turn);
    script.RegisterFunction("GetHealth", w::GetHealth);
    script.RegisterFunction("ApplyDamage", w::ApplyDamage);
    script.RegisterFunction("DeleteObject", w::DeleteObject);
    script.RegisterFunction("GetKind", w::GetKind);
    script.RegisterFunction("GetTerrainHeight", w::GetTerrainHeight);
    script.RegisterFunction("CastRay", w::CastRay);
    script.RegisterFunction("SetRobotArea", w::SetRobotArea);
    script.RegisterFunction("SetRobotReinforcements", w::SetRobotReinforcements);
    return 0;
}
