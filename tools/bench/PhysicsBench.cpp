// The cost of the engine's physics layer over plain ODE: the same world (a
// height-field terrain mesh and N falling spheres and boxes) is stepped once
// through CPhysicsWorld::Advance and once through a minimal hand-written ODE
// loop, and the time of one 0.01 s sub-step is compared.
//
// Both worlds are built with the same calls in the same order (geometries into
// the space, bodies into the world) and ODE's generator restarts from the same value, so
// they simulate the same motion, contact for contact; the "contacts" and
// "mean_y" counters, read just before timing starts, show that they do.

#include "game/Object.h"
#include "physics/Body.h"
#include "physics/GeomInfo.h"
#include "physics/Geometry.h"
#include "physics/PhysicsSpace.h"
#include "physics/PhysicsWorld.h"
#include "script/ScriptSystem.h"

#include <benchmark/benchmark.h>
#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

namespace {

constexpr int kGridPoints = 257;
constexpr float kGridSpacing = 10.0f;
constexpr float kSubStep = CPhysicsWorld::kSubStep;
// Bodies land within 4.5 s, but the stiff contacts (ERP 0.8) throw many up again; after 15 s about
// nine in ten touch the terrain or each other, and the rest are sliding down its slopes.
constexpr int kWarmUpSubSteps = 1500;
// Contacts are remade every sub-step, so a few sub-steps after a restore rebuild them all.
constexpr int kResettleSubSteps = 10;
constexpr int kSubStepsPerIteration = 100;
constexpr int kMaxContacts = 10;
constexpr float kFriction = 0.5f;
constexpr float kSphereRadius = 1.0f;
constexpr float kBoxSide = 1.5f;
constexpr float kDropSpacing = 5.0f;
constexpr float kDropCentre = 1280.0f;

// The world the engine itself would make: same numbers as CPhysicsWorld::Init and CPhysicsSpace::Init.
constexpr dReal kGravityY = -9.8;
constexpr dReal kERP = 0.8;
constexpr dReal kCFM = 1e-5;
constexpr dReal kQuadTreeCentre = 1285;
constexpr dReal kQuadTreeExtent = 2570;
constexpr int kQuadTreeDepth = 5;
// The quick-step solver shuffles constraints with ODE's process-wide generator, which outlives
// dCloseODE: unless it restarts from one value, no two runs (nor the two worlds) follow the same motion.
constexpr unsigned long kODERandomStart = 0;

struct STerrainMesh
{
    std::vector<float> vertices;
    std::vector<int> indices;
};

float TerrainHeight(float x, float z)
{
    return 20.0f * std::sin(x / 150.0f) * std::cos(z / 170.0f);
}

// ODE keeps pointers into the arrays, so they live for the whole run; both worlds share them.
const STerrainMesh& Terrain()
{
    static const STerrainMesh mesh = [] {
        STerrainMesh m;
        m.vertices.reserve(kGridPoints * kGridPoints * 3);
        for (int i = 0; i < kGridPoints; ++i) {
            for (int j = 0; j < kGridPoints; ++j) {
                const float x = float(i) * kGridSpacing;
                const float z = float(j) * kGridSpacing;
                m.vertices.insert(m.vertices.end(), {x, TerrainHeight(x, z), z});
            }
        }
        m.indices.reserve((kGridPoints - 1) * (kGridPoints - 1) * 6);
        // Wound so every face normal points up (+y): ODE collides with the front side only.
        for (int i = 0; i + 1 < kGridPoints; ++i) {
            for (int j = 0; j + 1 < kGridPoints; ++j) {
                const int v00 = i * kGridPoints + j;
                const int v01 = v00 + 1;
                const int v10 = v00 + kGridPoints;
                const int v11 = v10 + 1;
                m.indices.insert(m.indices.end(), {v00, v01, v10, v10, v01, v11});
            }
        }
        return m;
    }();
    return mesh;
}

struct SDrop
{
    bool sphere;
    float x, y, z;
};

// A fixed generator of our own, so the layout does not depend on the standard library's distributions.
class CJitter
{
public:
    // In [0, 1).
    float Next()
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return float(m_state >> 40) / float(1 << 24);
    }

private:
    std::uint64_t m_state = 0x5eed;
};

// A square grid around the terrain's middle, jittered, dropped from 30..80; spheres and boxes alternate.
std::vector<SDrop> MakeDrops(int count)
{
    int side = 1;
    while (side * side < count)
        ++side;
    const float origin = kDropCentre - 0.5f * float(side - 1) * kDropSpacing;
    CJitter jitter;
    std::vector<SDrop> drops;
    drops.reserve(count);
    for (int k = 0; k < count; ++k) {
        SDrop d{};
        d.sphere = k % 2 == 0;
        d.x = origin + float(k % side) * kDropSpacing + (jitter.Next() - 0.5f) * 2.0f;
        d.z = origin + float(k / side) * kDropSpacing + (jitter.Next() - 0.5f) * 2.0f;
        d.y = 30.0f + 50.0f * jitter.Next();
        drops.push_back(d);
    }
    return drops;
}

// Evidence that both worlds reached the same state: contact joints on bodies (a body-body contact
// counts twice) and the bodies' mean height.
void ReportState(benchmark::State& state, const std::vector<dBodyID>& bodies)
{
    double joints = 0, height = 0;
    for (dBodyID body : bodies) {
        joints += dBodyGetNumJoints(body);
        height += dBodyGetPosition(body)[1];
    }
    state.counters["contacts"] = joints;
    state.counters["mean_y"] = bodies.empty() ? 0.0 : height / double(bodies.size());
}

void ReportRate(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * kSubStepsPerIteration);
    // Inverted rate: seconds per sub-step, printed with an SI prefix (u = microseconds).
    state.counters["substep"] = benchmark::Counter(
        kSubStepsPerIteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A body's motion, enough to put a freshly built world back where a settled one was.
struct SBodyState
{
    dVector3 position, linear, angular;
    dQuaternion rotation;
};

std::vector<SBodyState> Capture(const std::vector<dBodyID>& bodies)
{
    std::vector<SBodyState> states(bodies.size());
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        SBodyState& s = states[i];
        for (int k = 0; k < 3; ++k) {
            s.position[k] = dBodyGetPosition(bodies[i])[k];
            s.linear[k] = dBodyGetLinearVel(bodies[i])[k];
            s.angular[k] = dBodyGetAngularVel(bodies[i])[k];
        }
        for (int k = 0; k < 4; ++k)
            s.rotation[k] = dBodyGetQuaternion(bodies[i])[k];
    }
    return states;
}

void Restore(const std::vector<dBodyID>& bodies, const std::vector<SBodyState>& states)
{
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        const SBodyState& s = states[i];
        dBodySetPosition(bodies[i], s.position[0], s.position[1], s.position[2]);
        dBodySetQuaternion(bodies[i], s.rotation);
        dBodySetLinearVel(bodies[i], s.linear[0], s.linear[1], s.linear[2]);
        dBodySetAngularVel(bodies[i], s.angular[0], s.angular[1], s.angular[2]);
    }
}

// The bodies' state after the warm-up, for each size. The long warm-up runs once per size and
// family in a process, in a world of its own, so each repetition costs a world build rather than
// 15 s of simulation, and many interleaved repetitions fit in a few minutes. Each family warms up
// by itself, so matching counters also show that the two warm-ups agreed.
template <class World>
const std::vector<SBodyState>& SettledState(int count)
{
    static std::map<int, std::vector<SBodyState>> settled;
    auto it = settled.find(count);
    if (it == settled.end()) {
        World world(count);
        for (int i = 0; i < kWarmUpSubSteps; ++i)
            world.SubStep();
        it = settled.emplace(count, Capture(world.Bodies())).first;
    }
    return it->second;
}

// Puts a freshly built world into the settled state. Every timed world is built fresh, never the
// one that warmed up: the quad-tree's order of geometries (and so the order of contacts the
// solver sees) depends on where they have been, and must be the same in every repetition.
template <class World>
void Settle(World& world, const std::vector<SBodyState>& state)
{
    Restore(world.Bodies(), state);
    dRandSetSeed(kODERandomStart);
    for (int i = 0; i < kResettleSubSteps; ++i)
        world.SubStep();
}

// --- the engine ---

class CBenchTerrain : public CObject
{
public:
    explicit CBenchTerrain(const STerrainMesh& mesh)
    {
        m_info.owner = this;
        m_info.friction = kFriction;
        m_geom = CreateTriMeshGeom(mesh.vertices.data(), mesh.indices.data(), int(mesh.vertices.size() / 3),
                                   int(mesh.indices.size()), &m_info);
    }
    ~CBenchTerrain() override
    {
        CPhysicsSpace::Get().RemoveObject(this);
        DestroyGeom(m_geom);
    }
    void Draw() override {}
    dGeomID GetGeom() override { return m_geom; }
    dBodyID GetBody() override { return nullptr; }

private:
    CGeomInfo m_info;
    dGeomID m_geom = nullptr;
};

class CBenchDrop : public CObject
{
public:
    explicit CBenchDrop(const SDrop& drop)
    {
        m_info.owner = this;
        m_info.friction = kFriction;
        dMass mass;
        if (drop.sphere) {
            m_geom = CreateSphereGeom(kSphereRadius, &m_info);
            SetMassSphere(&mass, 1.0f, kSphereRadius);
        } else {
            m_geom = CreateBoxGeom(kBoxSide, kBoxSide, kBoxSide, &m_info);
            SetMassBox(&mass, 1.0f, kBoxSide, kBoxSide, kBoxSide);
        }
        m_body = CPhysicsWorld::Get().CreateBody(mass, drop.x, drop.y, drop.z);
        SetGeomBody(m_geom, m_body);
    }
    ~CBenchDrop() override
    {
        CPhysicsSpace::Get().RemoveObject(this);
        DestroyGeom(m_geom);
        dBodyDestroy(m_body);
    }
    void Draw() override {}
    dGeomID GetGeom() override { return m_geom; }
    dBodyID GetBody() override { return m_body; }

private:
    CGeomInfo m_info;
    dGeomID m_geom = nullptr;
    dBodyID m_body = nullptr;
};

class CEngineWorld
{
public:
    explicit CEngineWorld(int count)
    {
        CScriptSystem::Get().Init();
        CPhysicsWorld::Get().Init();
        m_ready = CPhysicsSpace::Get().Init() == 0;
        dRandSetSeed(kODERandomStart);
        CPhysicsSpace& space = CPhysicsSpace::Get();
        space.AddObject(new CBenchTerrain(Terrain()));
        for (const SDrop& drop : MakeDrops(count)) {
            auto* object = new CBenchDrop(drop);
            space.AddObject(object);
            m_bodies.push_back(object->GetBody());
        }
    }
    ~CEngineWorld()
    {
        CPhysicsSpace& space = CPhysicsSpace::Get();
        for (CObject* object : space.GetObjects())
            object->Kill();
        space.DeleteDeadObjects();
        space.Shutdown();
        CPhysicsWorld::Get().Shutdown();
        CScriptSystem::Get().Shutdown();
    }
    CEngineWorld(const CEngineWorld&) = delete;
    CEngineWorld& operator=(const CEngineWorld&) = delete;

    bool IsReady() const { return m_ready; }
    // Out of line in both worlds so a profiler (callgrind) can set one sub-step of each side by side.
    [[gnu::noinline]] void SubStep()
    {
        if (CPhysicsWorld::Get().Advance(kSubStep) != 1)
            m_stepsMissed = true;
    }
    // Whether some Advance(0.01) ran other than exactly one sub-step.
    bool StepsMissed() const { return m_stepsMissed; }
    const std::vector<dBodyID>& Bodies() const { return m_bodies; }

private:
    bool m_ready = false;
    bool m_stepsMissed = false;
    std::vector<dBodyID> m_bodies;
};

void BM_Engine(benchmark::State& state)
{
    const int count = int(state.range(0));
    const std::vector<SBodyState>& settled = SettledState<CEngineWorld>(count);
    CEngineWorld world(count);
    if (!world.IsReady()) {
        state.SkipWithError("the collision space could not be made");
        return;
    }
    Settle(world, settled);
    ReportState(state, world.Bodies());
    for (auto _ : state) {
        for (int i = 0; i < kSubStepsPerIteration; ++i)
            world.SubStep();
    }
    if (world.StepsMissed())
        state.SkipWithError("Advance(0.01) did not run exactly one sub-step");
    ReportRate(state);
}

// --- plain ODE ---

class CPlainWorld
{
public:
    explicit CPlainWorld(int count)
    {
        dInitODE2(0);
        m_world = dWorldCreate();
        dWorldSetGravity(m_world, 0, kGravityY, 0);
        dWorldSetERP(m_world, kERP);
        dWorldSetCFM(m_world, kCFM);
        dRandSetSeed(kODERandomStart);
        const dVector3 centre = {kQuadTreeCentre, 0, kQuadTreeCentre, 0};
        const dVector3 extents = {kQuadTreeExtent, kQuadTreeExtent, kQuadTreeExtent, 0};
        m_space = dQuadTreeSpaceCreate(nullptr, centre, extents, kQuadTreeDepth);
        m_contacts = dJointGroupCreate(0);

        const STerrainMesh& mesh = Terrain();
        m_meshData = dGeomTriMeshDataCreate();
        dGeomTriMeshDataBuildSingle(m_meshData, mesh.vertices.data(), 3 * sizeof(float), int(mesh.vertices.size() / 3),
                                    mesh.indices.data(), int(mesh.indices.size()), 3 * sizeof(int));
        dSpaceAdd(m_space, dCreateTriMesh(nullptr, m_meshData, nullptr, nullptr, nullptr));

        for (const SDrop& drop : MakeDrops(count)) {
            dMass mass;
            dGeomID geom;
            if (drop.sphere) {
                geom = dCreateSphere(nullptr, kSphereRadius);
                dMassSetSphereTotal(&mass, 1.0f, kSphereRadius);
            } else {
                geom = dCreateBox(nullptr, kBoxSide, kBoxSide, kBoxSide);
                dMassSetBoxTotal(&mass, 1.0f, kBoxSide, kBoxSide, kBoxSide);
            }
            dBodyID body = dBodyCreate(m_world);
            dBodySetPosition(body, drop.x, drop.y, drop.z);
            dBodySetMass(body, &mass);
            dGeomSetBody(geom, body);
            dSpaceAdd(m_space, geom);
            m_bodies.push_back(body);
        }
    }
    ~CPlainWorld()
    {
        dJointGroupDestroy(m_contacts);
        // The space's clean-up mode destroys every geometry in it; the mesh data is left to us.
        dSpaceDestroy(m_space);
        dGeomTriMeshDataDestroy(m_meshData);
        dWorldDestroy(m_world);
        dCloseODE();
    }
    CPlainWorld(const CPlainWorld&) = delete;
    CPlainWorld& operator=(const CPlainWorld&) = delete;

    [[gnu::noinline]] void SubStep()
    {
        dJointGroupEmpty(m_contacts);
        dSpaceCollide(m_space, this, &NearCallback);
        dWorldQuickStep(m_world, kSubStep);
    }
    const std::vector<dBodyID>& Bodies() const { return m_bodies; }

private:
    static void NearCallback(void* data, dGeomID a, dGeomID b)
    {
        auto* self = static_cast<CPlainWorld*>(data);
        dBodyID bodyA = dGeomGetBody(a);
        dBodyID bodyB = dGeomGetBody(b);
        if (bodyA == nullptr && bodyB == nullptr)
            return;
        if (bodyA != nullptr && bodyB != nullptr && dAreConnected(bodyA, bodyB))
            return;
        dContact contacts[kMaxContacts];
        const int n = dCollide(a, b, kMaxContacts, &contacts[0].geom, sizeof(dContact));
        for (int i = 0; i < n; ++i) {
            dContact& contact = contacts[i];
            contact.surface.mode = dContactBounce | dContactApprox1;
            contact.surface.mu = kFriction;
            contact.surface.bounce = 0;
            contact.surface.bounce_vel = 0;
            contact.surface.slip1 = 0;
            contact.surface.slip2 = 0;
            dJointID joint = dJointCreateContact(self->m_world, self->m_contacts, &contact);
            dJointAttach(joint, bodyA, bodyB);
        }
    }

    dWorldID m_world = nullptr;
    dSpaceID m_space = nullptr;
    dJointGroupID m_contacts = nullptr;
    dTriMeshDataID m_meshData = nullptr;
    std::vector<dBodyID> m_bodies;
};

void BM_PlainODE(benchmark::State& state)
{
    const int count = int(state.range(0));
    const std::vector<SBodyState>& settled = SettledState<CPlainWorld>(count);
    CPlainWorld world(count);
    Settle(world, settled);
    ReportState(state, world.Bodies());
    for (auto _ : state) {
        for (int i = 0; i < kSubStepsPerIteration; ++i)
            world.SubStep();
    }
    ReportRate(state);
}

// On a shared machine other work only ever adds time: the fastest repetition is the least disturbed.
double Fastest(const std::vector<double>& values)
{
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

void Sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", Fastest);
}

} // namespace

BENCHMARK(BM_Engine)->Name("Engine")->Apply(Sizes);
BENCHMARK(BM_PlainODE)->Name("PlainODE")->Apply(Sizes);

BENCHMARK_MAIN();
