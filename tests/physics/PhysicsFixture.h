#pragma once

// A started physics world and collision space, and a small world object that
// records what the physics layer does to it.

#include "game/Object.h"
#include "physics/Body.h"
#include "physics/GeomInfo.h"
#include "physics/Geometry.h"
#include "physics/PhysicsSpace.h"
#include "physics/PhysicsWorld.h"
#include "script/ScriptSystem.h"

#include <gtest/gtest.h>

#include <vector>

namespace test {

// A sphere or box, with a body unless static; it leaves the space and frees its geometry and body
// when destroyed, as every world object does.
class CProbeObject : public CObject
{
public:
    enum EShape { SPHERE, BOX };

    CProbeObject(EShape shape, const CVector3& position, bool dynamic = true, float size = 1.0f)
    {
        m_info.owner = this;
        m_geom = shape == SPHERE ? CreateSphereGeom(size, &m_info) : CreateBoxGeom(size, size, size, &m_info);
        if (dynamic) {
            dMass mass;
            if (shape == SPHERE)
                SetMassSphere(&mass, 1.0f, size);
            else
                SetMassBox(&mass, 1.0f, size, size, size);
            m_body = CPhysicsWorld::Get().CreateBody(mass, position.x, position.y, position.z);
            SetGeomBody(m_geom, m_body);
        } else {
            dGeomSetPosition(m_geom, position.x, position.y, position.z);
        }
        ++s_alive;
    }
    ~CProbeObject() override
    {
        CPhysicsSpace& space = CPhysicsSpace::Get();
        space.RemoveObject(this);
        space.RemoveThinker(this);
        space.RemoveStepper(this);
        DestroyGeom(m_geom);
        if (m_body)
            dBodyDestroy(m_body);
        --s_alive;
    }

    void Draw() override { ++draws; }
    dGeomID GetGeom() override { return m_geom; }
    dBodyID GetBody() override { return m_body; }
    CVector3 GetPosition() override { return m_body ? GetBodyPosition(m_body) : GetGeomPosition(m_geom); }
    void SetPosition(const CVector3& p) override
    {
        if (m_body)
            SetBodyPosition(m_body, p);
        else
            dGeomSetPosition(m_geom, p.x, p.y, p.z);
    }
    void ApplyForce(const CVector3& force) override { forces.push_back(force); }
    void ApplyDamage(float amount) override { damage.push_back(amount); }
    void OnCollide(CObject* other) override { collisions.push_back(other); }
    void OnContactFeedback(const dJointFeedback& feedback) override { feedbacks.push_back(feedback); }
    void Think() override { ++thinks; }
    void PhysicsStep() override { ++steps; }

    CGeomInfo m_info;
    int draws = 0, thinks = 0, steps = 0;
    std::vector<CVector3> forces;
    std::vector<float> damage;
    std::vector<CObject*> collisions;
    std::vector<dJointFeedback> feedbacks;
    static inline int s_alive = 0;

protected:
    dGeomID m_geom = nullptr;
    dBodyID m_body = nullptr;
};

// The script host, the world and the space, started for one test and stopped after it.
// Objects made with Make are added to the world list; the sweep or TearDown deletes them.
class CPhysicsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(0, CScriptSystem::Get().Init());
        ASSERT_EQ(0, CPhysicsWorld::Get().Init());
        ASSERT_EQ(0, CPhysicsSpace::Get().Init());
    }
    void TearDown() override
    {
        for (CObject* object : CPhysicsSpace::Get().GetObjects())
            object->Kill();
        CPhysicsSpace::Get().DeleteDeadObjects();
        CPhysicsSpace::Get().Shutdown();
        CPhysicsWorld::Get().Shutdown();
        CScriptSystem::Get().Shutdown();
    }

    CProbeObject* Make(CProbeObject::EShape shape, const CVector3& position, bool dynamic = true, float size = 1.0f)
    {
        auto* object = new CProbeObject(shape, position, dynamic, size);
        CPhysicsSpace::Get().AddObject(object);
        return object;
    }

    // Runs n sub-steps.
    void StepFrames(int n)
    {
        for (int i = 0; i < n; ++i)
            CPhysicsWorld::Get().Advance(CPhysicsWorld::kSubStep);
    }
};

} // namespace test
