// Robots. A robot that cannot be made while another one thinks (no "robot.ozm", or one without
// bodies; likewise a bomb without "rocket.ozm") is left out, with a warning in the log; after a
// failure nothing more is tried until the next frame, which goes on as usual.
// - The area and the reinforcements are settings of all robots, read as they patrol and think:
//   a new area turns every robot towards it at once. The built-in patrol rectangle is smaller than
//   the square reinforcements appear in; an area set by a script serves for both.
// - A minimum or batch beyond its cap is cut to it: each robot that thinks while too few exist
//   makes a batch, and the new ones think in the same pass, so a frame may make up to
//   minimum + batch - 1 robots.

#include "game/Robot.h"

#include "core/Log.h"
#include "core/Timer.h"
#include "game/Bomb.h"
#include "game/RadialParticleSystem.h"
#include "game/TerrainBlock.h"
#include "math/Random.h"
#include "physics/Blast.h"
#include "physics/Body.h"
#include "physics/Geometry.h"
#include "physics/PhysicsSpace.h"
#include "script/ScriptSystem.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <stdexcept>
#include <vector>

namespace {

bool s_failed = false;
std::uint32_t s_failedFrame = 0;

constexpr int kExplosionPuffs = 40;
constexpr float kExplosionStrength = 5000.0f;
constexpr std::uint32_t kBombInterval = 4000;
constexpr float kSearchRadius = 50.0f;

// Whether making a bomb or a robot has already failed this frame: then nothing more is tried
// until the next one, so the reason reaches the log once per frame at most.
bool FailedThisFrame()
{
    return s_failedFrame == CTimer::Get().GetTicks() && s_failed;
}

void ReportFailure(const std::exception& error)
{
    s_failed = true;
    s_failedFrame = CTimer::Get().GetTicks();
    CLog::Get().Warning(std::string("A robot could not make something: ") + error.what());
}

// Robots and bombs both think and step.
void RegisterRobotOrBomb(CObject* object)
{
    CPhysicsSpace& space = CPhysicsSpace::Get();
    space.AddObject(object);
    space.AddThinker(object);
    space.AddStepper(object);
}

} // namespace

CRobot::CRobot() : CNPC(std::string("robot.ozm"))
{
    m_wantsCollisionEvents = true;
    ++s_count;
}

CRobot::~CRobot()
{
    --s_count;
}

void CRobot::OnCollide(CObject* other)
{
    if (dynamic_cast<CTerrainBlock*>(other) != nullptr)
        m_touchedTerrain = true;
}

void CRobot::Think()
{
    if (m_touchedTerrain) {
        MakeSmokeBurst(GetPosition(), kExplosionPuffs);
        ApplyBlast(GetPosition(), 5.0f, kExplosionStrength);
        std::cout << "boom!" << '\n';
        Kill();
        return;
    }

    const std::uint32_t now = CTimer::Get().GetTicks();
    if (std::uint64_t(m_nextFireTime) + kBombInterval < now && !FailedThisFrame()) {
        m_nextFireTime = now + std::uint32_t(RandomValue() % 500);
        try {
            auto* bomb = new CBomb;
            bomb->SetPosition(GetPosition() + CVector3(0.0f, -2.0f, 0.0f));
            bomb->SetLinearVelocity(GetLinearVelocity());
            RegisterRobotOrBomb(bomb);
        } catch (const std::runtime_error& error) {
            ReportFailure(error);
        }
    }

    if (m_health < 0) {
        MakeSmokeBurst(GetPosition(), kExplosionPuffs);
        Kill();
    }

    if (s_count < s_settings.minimum && !FailedThisFrame()) {
        const SRobotArea& area = s_settings.spawn;
        for (int i = 0; i < s_settings.batch; ++i) {
            CRobot* robot = nullptr;
            try {
                robot = new CRobot;
            } catch (const std::runtime_error& error) {
                ReportFailure(error);
                break;
            }
            RegisterRobotOrBomb(robot);
            const float r1 = float(RandomValue());
            const float r2 = float(RandomValue());
            robot->SetPosition(CVector3(r2 / float(kRandomMax) * (area.maxX - area.minX) + area.minX,
                                        s_settings.spawnHeight,
                                        r1 / float(kRandomMax) * (area.maxZ - area.minZ) + area.minZ));
        }
    }
}

void CRobot::PhysicsStep()
{
    m_motorAngles.Feed();
    const CVector3 position = GetPosition();
    const CVector3 velocity = GetLinearVelocity();

    CObject* below = nullptr;
    CVector3 ground;
    if (dGeomID ray = CreateRayGeom(position, CVector3(0.0f, -1.0f, 0.0f))) {
        below = CPhysicsSpace::Get().CastRay(ray, &ground, this);
        DestroyGeom(ray);
    }
    const CVector3 up = GetUp();
    const float thrust = 9000.0f - (velocity.y >= 0.0f ? velocity.y * 300.0f : 0.0f);
    if (below != nullptr && position.y - ground.y < 13.0f)
        ApplyForce(up * thrust);
    if (velocity.y < -5.0f)
        ApplyForce(up * 6000.0f);

    const SRobotArea& patrol = s_settings.patrol;
    if (position.x < patrol.minX)
        m_patrolPositiveX = true;
    else if (position.x > patrol.maxX)
        m_patrolPositiveX = false;
    if (position.z < patrol.minZ)
        m_patrolPositiveZ = true;
    else if (position.z > patrol.maxZ)
        m_patrolPositiveZ = false;

    CVector3 push;
    if (m_patrolPositiveX && velocity.x < 2.0f)
        push.x = 500.0f;
    else if (!m_patrolPositiveX && velocity.x > -2.0f)
        push.x = -500.0f;
    if (m_patrolPositiveZ && velocity.z < 2.0f)
        push.z = 500.0f;
    else if (!m_patrolPositiveZ && velocity.z > -2.0f)
        push.z = -500.0f;
    ApplyForce(push);
}

const char* CRobot::SetArea(const SRobotArea& area, float spawnHeight)
{
    for (const float value : {area.minX, area.minZ, area.maxX, area.maxZ, spawnHeight})
        if (!(std::fabs(value) <= kMaxAreaCoordinate))
            return "a number is not finite or lies beyond 1000000";
    if (area.minX > area.maxX || area.minZ > area.maxZ)
        return "a minimum lies above its maximum";
    s_settings.patrol = area;
    s_settings.spawn = area;
    s_settings.spawnHeight = spawnHeight;
    return nullptr;
}

const char* CRobot::SetReinforcements(int minimum, int batch)
{
    if (minimum < 0 || batch < 0)
        return "a count is negative";
    s_settings.minimum = std::min(minimum, kMaxMinimum);
    s_settings.batch = std::min(batch, kMaxBatch);
    return nullptr;
}

int ScriptCreateRobot(lua_State* L)
{
    using S = CScriptSystem;
    S::CheckArgCount(L, 0);
    CRobot* robot = MakeCharacter<CRobot>();
    if (robot == nullptr) {
        S::PushNil(L);
        return 1;
    }
    RegisterRobotOrBomb(robot);
    S::PushHandle(L, robot);
    return 1;
}

int ScriptGetClosestRobot(lua_State* L)
{
    using S = CScriptSystem;
    S::CheckArgCount(L, 3);
    const CVector3 centre(S::GetNumber(L, -3), S::GetNumber(L, -2), S::GetNumber(L, -1));
    CRobot* closest = nullptr;
    dGeomID sphere = centre.IsFinite() ? CreateSphereGeom(kSearchRadius, nullptr) : nullptr;
    if (sphere != nullptr) {
        dGeomSetPosition(sphere, centre.x, centre.y, centre.z);
        std::vector<CObject*> touching;
        CPhysicsSpace::Get().CollectTouching(sphere, &touching, true);
        DestroyGeom(sphere);
        float best = kSearchRadius * kSearchRadius;
        for (CObject* object : touching) {
            auto* robot = dynamic_cast<CRobot*>(object);
            if (robot == nullptr)
                continue;
            const float d2 = robot->GetPosition().DistanceSquared(centre);
            if (d2 < best) {
                best = d2;
                closest = robot;
            }
        }
    }
    S::PushHandle(L, closest);
    return 1;
}
