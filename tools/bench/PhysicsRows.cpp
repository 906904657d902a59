#include "PhysicsRows.h"

#include "TablePrinter.h"

#include "game/Object.h"
#include "physics/Body.h"
#include "physics/GeomInfo.h"
#include "physics/Geometry.h"
#include "physics/PhysicsSpace.h"
#include "physics/PhysicsWorld.h"

#include <ode/ode.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <string>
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
constexpr int kMaxContacts = 10;
constexpr float kFriction = 0.5f;
constexpr float kSphereRadius = 1.0f;
constexpr float kBoxSide = 1.5f;
constexpr float kDropSpacing = 5.0f;
constexpr float kDropCentre = 1280.0f;

// The world the engine makes: the same numbers as CPhysicsWorld::Init and CPhysicsSpace::Init.
constexpr dReal kGravityY = -9.8;
constexpr dReal kERP = 0.8;
constexpr dReal kCFM = 1e-5;
constexpr dReal kQuadTreeCentre = 1285;
constexpr dReal kQuadTreeExtent = 2570;
constexpr int kQuadTreeDepth = 5;
// The quick-step solver shuffles constraints with ODE's process-wide generator: both sides restart
// it from this value before each sample, or they would not follow the same motion.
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

// ODE keeps pointers into the arrays, so they live for the whole run; both sides share them.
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

// A body's motion, enough to put a world back where a settled one was.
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

// Evidence that both sides are in the same state: contact joints on bodies (a body-body contact
// counts twice) and the bodies' mean height.
struct SState
{
    std::size_t contacts = 0;
    double meanHeight = 0;
};

SState ReadState(const std::vector<dBodyID>& bodies)
{
    SState state;
    for (dBodyID body : bodies) {
        state.contacts += std::size_t(dBodyGetNumJoints(body));
        state.meanHeight += dBodyGetPosition(body)[1];
    }
    if (!bodies.empty())
        state.meanHeight /= double(bodies.size());
    return state;
}

std::string Decimal(double value, const char* format)
{
    char text[32];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

// "engine / ODE" pairs (a bar would end the table cell).
std::string Pair(const std::string& engine, const std::string& plain)
{
    return engine + " / " + plain;
}

// What the deliveries of both sides add up to over a row, so the remark can show they delivered alike.
struct SDeliveries
{
    std::size_t collisions = 0;
    std::size_t feedbacks = 0;
    std::size_t calls = 0; // thinks and physics steps
    double force = 0;      // the sum of every delivered force's y part

    void Feedback(const dJointFeedback& feedback)
    {
        ++feedbacks;
        force += feedback.f1[1];
    }
};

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
    CBenchDrop(const SDrop& drop, SDeliveries* deliveries) : m_deliveries(deliveries)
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
        CPhysicsSpace& space = CPhysicsSpace::Get();
        space.RemoveObject(this);
        space.RemoveThinker(this);
        space.RemoveStepper(this);
        DestroyGeom(m_geom);
        dBodyDestroy(m_body);
    }
    void Draw() override {}
    dGeomID GetGeom() override { return m_geom; }
    dBodyID GetBody() override { return m_body; }
    void OnCollide(CObject*) override { ++m_deliveries->collisions; }
    void OnContactFeedback(const dJointFeedback& feedback) override { m_deliveries->Feedback(feedback); }
    void Think() override { ++m_deliveries->calls; }
    void PhysicsStep() override { ++m_deliveries->calls; }

private:
    CGeomInfo m_info;
    dGeomID m_geom = nullptr;
    dBodyID m_body = nullptr;
    SDeliveries* m_deliveries;
};

// The engine's own world and space holding the terrain and the drops (with events: every drop
// asks for collision events and contact feedback and is a thinker and a stepper).
class CEngineSide
{
public:
    CEngineSide(int count, bool events)
    {
        CPhysicsSpace& space = CPhysicsSpace::Get();
        m_objects.push_back(new CBenchTerrain(Terrain()));
        space.AddObject(m_objects.back());
        for (const SDrop& drop : MakeDrops(count)) {
            auto* object = new CBenchDrop(drop, &deliveries);
            object->m_wantsCollisionEvents = object->m_wantsContactFeedback = events;
            space.AddObject(object);
            if (events) {
                space.AddThinker(object);
                space.AddStepper(object);
            }
            m_objects.push_back(object);
            m_bodies.push_back(object->GetBody());
        }
    }
    ~CEngineSide()
    {
        for (CObject* object : m_objects)
            object->Kill();
        CPhysicsSpace::Get().DeleteDeadObjects();
    }
    CEngineSide(const CEngineSide&) = delete;
    CEngineSide& operator=(const CEngineSide&) = delete;

    void SubStep()
    {
        if (CPhysicsWorld::Get().Advance(kSubStep) != 1)
            stepsMissed = true;
    }
    const std::vector<dBodyID>& Bodies() const { return m_bodies; }

    SDeliveries deliveries;
    // Whether some Advance(0.01) ran other than exactly one sub-step.
    bool stepsMissed = false;

private:
    std::vector<CObject*> m_objects;
    std::vector<dBodyID> m_bodies;
};

// --- plain ODE ---

// The least a game on plain ODE keeps per body to deliver the same events.
struct SPlainOwner
{
    float friction = kFriction;
    bool events = false;
    SDeliveries* deliveries = nullptr;
};

// The same world made with ODE calls only, inside the engine's already started ODE.
class CPlainSide
{
public:
    CPlainSide(int count, bool events) : m_events(events)
    {
        m_world = dWorldCreate();
        dWorldSetGravity(m_world, 0, kGravityY, 0);
        dWorldSetERP(m_world, kERP);
        dWorldSetCFM(m_world, kCFM);
        const dVector3 centre = {kQuadTreeCentre, 0, kQuadTreeCentre, 0};
        const dVector3 extents = {kQuadTreeExtent, kQuadTreeExtent, kQuadTreeExtent, 0};
        m_space = dQuadTreeSpaceCreate(nullptr, centre, extents, kQuadTreeDepth);
        m_contacts = dJointGroupCreate(0);

        const STerrainMesh& mesh = Terrain();
        m_meshData = dGeomTriMeshDataCreate();
        dGeomTriMeshDataBuildSingle(m_meshData, mesh.vertices.data(), 3 * sizeof(float), int(mesh.vertices.size() / 3),
                                    mesh.indices.data(), int(mesh.indices.size()), 3 * sizeof(int));
        const std::vector<SDrop> drops = MakeDrops(count);
        m_owners.resize(drops.size() + 1);
        m_owners[0].deliveries = &deliveries;
        dGeomID terrain = dCreateTriMesh(nullptr, m_meshData, nullptr, nullptr, nullptr);
        dGeomSetData(terrain, &m_owners[0]);
        dSpaceAdd(m_space, terrain);

        for (std::size_t i = 0; i < drops.size(); ++i) {
            const SDrop& drop = drops[i];
            dMass mass;
            dGeomID geom;
            if (drop.sphere) {
                geom = dCreateSphere(nullptr, kSphereRadius);
                dMassSetSphereTotal(&mass, 1.0f, kSphereRadius);
            } else {
                geom = dCreateBox(nullptr, kBoxSide, kBoxSide, kBoxSide);
                dMassSetBoxTotal(&mass, 1.0f, kBoxSide, kBoxSide, kBoxSide);
            }
            SPlainOwner& owner = m_owners[i + 1];
            owner.events = events;
            owner.deliveries = &deliveries;
            dGeomSetData(geom, &owner);
            dBodyID body = dBodyCreate(m_world);
            dBodySetPosition(body, drop.x, drop.y, drop.z);
            dBodySetMass(body, &mass);
            dGeomSetBody(geom, body);
            dSpaceAdd(m_space, geom);
            m_bodies.push_back(body);
        }
    }
    ~CPlainSide()
    {
        dJointGroupDestroy(m_contacts);
        // The space's clean-up mode destroys every geometry in it; the mesh data is left to us.
        dSpaceDestroy(m_space);
        dGeomTriMeshDataDestroy(m_meshData);
        dWorldDestroy(m_world);
    }
    CPlainSide(const CPlainSide&) = delete;
    CPlainSide& operator=(const CPlainSide&) = delete;

    void SubStep()
    {
        if (m_events)
            for (std::size_t i = 1; i < m_owners.size(); ++i)
                ++m_owners[i].deliveries->calls;
        dJointGroupEmpty(m_contacts);
        m_feedback.clear();
        dSpaceCollide(m_space, this, &NearCallback);
        if (m_events)
            for (std::size_t i = 1; i < m_owners.size(); ++i)
                ++m_owners[i].deliveries->calls;
        dWorldQuickStep(m_world, kSubStep);
        for (SFeedback& record : m_feedback) {
            if (record.shared != nullptr)
                record.feedback = *record.shared;
            record.owner->deliveries->Feedback(record.feedback);
        }
    }
    const std::vector<dBodyID>& Bodies() const { return m_bodies; }

    SDeliveries deliveries;

private:
    struct SFeedback
    {
        SPlainOwner* owner;
        dJointFeedback feedback;
        const dJointFeedback* shared;
    };

    void Request(SPlainOwner* owner, dJointID joint)
    {
        // A deque keeps the records where they are as it grows: ODE holds pointers to them.
        SFeedback& record = m_feedback.emplace_back(SFeedback{owner, {}, dJointGetFeedback(joint)});
        if (record.shared == nullptr)
            dJointSetFeedback(joint, &record.feedback);
    }

    static void NearCallback(void* data, dGeomID a, dGeomID b)
    {
        auto* self = static_cast<CPlainSide*>(data);
        dBodyID bodyA = dGeomGetBody(a);
        dBodyID bodyB = dGeomGetBody(b);
        if (bodyA == nullptr && bodyB == nullptr)
            return;
        if (bodyA != nullptr && bodyB != nullptr && dAreConnected(bodyA, bodyB))
            return;
        dContact contacts[kMaxContacts];
        const int n = dCollide(a, b, kMaxContacts, &contacts[0].geom, sizeof(dContact));
        if (n < 1)
            return;
        auto* ownerA = static_cast<SPlainOwner*>(dGeomGetData(a));
        auto* ownerB = static_cast<SPlainOwner*>(dGeomGetData(b));
        if (ownerA->events)
            ++ownerA->deliveries->collisions;
        if (ownerB->events)
            ++ownerB->deliveries->collisions;
        const float mu = (ownerA->friction + ownerB->friction) * 0.5f;
        for (int i = 0; i < n; ++i) {
            dContact& contact = contacts[i];
            contact.surface.mode = dContactBounce | dContactApprox1;
            contact.surface.mu = mu;
            contact.surface.bounce = 0;
            contact.surface.bounce_vel = 0;
            contact.surface.slip1 = 0;
            contact.surface.slip2 = 0;
            dJointID joint = dJointCreateContact(self->m_world, self->m_contacts, &contact);
            dJointAttach(joint, bodyA, bodyB);
            if (ownerA->events)
                self->Request(ownerA, joint);
            if (ownerB->events)
                self->Request(ownerB, joint);
        }
    }

    bool m_events;
    dWorldID m_world = nullptr;
    dSpaceID m_space = nullptr;
    dJointGroupID m_contacts = nullptr;
    dTriMeshDataID m_meshData = nullptr;
    std::vector<dBodyID> m_bodies;
    std::vector<SPlainOwner> m_owners;
    std::deque<SFeedback> m_feedback;
};

// The bodies' state after the warm-up, for each size: run once, on a plain world of its own.
const std::vector<SBodyState>& SettledState(int count)
{
    static std::map<int, std::vector<SBodyState>> settled;
    auto it = settled.find(count);
    if (it == settled.end()) {
        CPlainSide world(count, false);
        dRandSetSeed(kODERandomStart);
        for (int i = 0; i < kWarmUpSubSteps; ++i)
            world.SubStep();
        it = settled.emplace(count, Capture(world.Bodies())).first;
    }
    return it->second;
}

// Both sides live from setUp to tearDown, each going through the same restores and sub-steps, so
// their quad-trees hold the geometries in the same order and they move alike, contact for contact.
struct SPhysicsState
{
    std::unique_ptr<CEngineSide> engine;
    std::unique_ptr<CPlainSide> plain;
    // The world's own objects, set aside while the row runs.
    std::vector<CObject*> setAside;
};

template <class Side>
void Settle(Side& side, int count)
{
    Restore(side.Bodies(), SettledState(count));
    dRandSetSeed(kODERandomStart);
    for (int i = 0; i < kResettleSubSteps; ++i)
        side.SubStep();
}

SBenchRow MakeRow(int count, bool events, int subSteps)
{
    auto state = std::make_shared<SPhysicsState>();
    SBenchRow row;
    row.name = std::string(events ? "Physics with events, " : "Physics, ") + FormatCount(std::size_t(count)) +
               " bodies";
    row.subject.name = events ? "`CPhysicsWorld::Advance`, events, feedback, thinkers, steppers"
                              : "`CPhysicsWorld::Advance`";
    row.subject.operations = subSteps;
    row.subject.prepare = [state, count] { Settle(*state->engine, count); };
    row.subject.run = [state, subSteps] {
        for (int i = 0; i < subSteps; ++i)
            state->engine->SubStep();
    };
    row.reference.name = events ? "plain ODE, the same deliveries" : "plain ODE";
    row.reference.operations = subSteps;
    row.reference.prepare = [state, count] { Settle(*state->plain, count); };
    row.reference.run = [state, subSteps] {
        for (int i = 0; i < subSteps; ++i)
            state->plain->SubStep();
    };
    row.setUp = [state, count, events] {
        // The table's world (terrain blocks, boxes) would collide with this one's terrain.
        CPhysicsSpace& space = CPhysicsSpace::Get();
        state->setAside.assign(space.GetObjects().begin(), space.GetObjects().end());
        for (CObject* object : state->setAside)
            space.RemoveObject(object);
        SettledState(count);
        state->engine = std::make_unique<CEngineSide>(count, events);
        state->plain = std::make_unique<CPlainSide>(count, events);
    };
    row.remark = [state, events] {
        const SState engine = ReadState(state->engine->Bodies());
        const SState plain = ReadState(state->plain->Bodies());
        std::string text = "engine / ODE: " + Pair(FormatCount(engine.contacts), FormatCount(plain.contacts)) +
                           " contacts, mean y " +
                           Pair(Decimal(engine.meanHeight, "%.4f"), Decimal(plain.meanHeight, "%.4f"));
        if (events) {
            const SDeliveries& e = state->engine->deliveries;
            const SDeliveries& p = state->plain->deliveries;
            text += "; over the row " + Pair(FormatCount(e.collisions), FormatCount(p.collisions)) + " events, " +
                    Pair(FormatCount(e.feedbacks), FormatCount(p.feedbacks)) + " feedbacks (Σ f.y " +
                    Pair(Decimal(e.force, "%.6g"), Decimal(p.force, "%.6g")) + "), " +
                    Pair(FormatCount(e.calls), FormatCount(p.calls)) + " thinks and steps";
        }
        if (state->engine->stepsMissed)
            text += "; some Advance(0.01) did not run exactly one sub-step";
        return text;
    };
    row.tearDown = [state] {
        state->engine.reset();
        state->plain.reset();
        for (CObject* object : state->setAside)
            CPhysicsSpace::Get().AddObject(object);
        state->setAside.clear();
    };
    return row;
}

} // namespace

std::vector<SBenchRow> MakePhysicsRows()
{
    // Sub-steps per sample: ten milliseconds or more even for the smallest world.
    std::vector<SBenchRow> rows;
    for (const bool events : {false, true})
        for (const auto& [count, subSteps] : {std::pair{50, 60}, std::pair{200, 15}, std::pair{800, 4}})
            rows.push_back(MakeRow(count, events, subSteps));
    return rows;
}
