#pragma once

#include "math/Vector3.h"
#include "physics/ObjectList.h"

#include <ode/ode.h>

#include <deque>
#include <list>
#include <vector>

class CObject;
struct CGeomInfo;

// What a ray met first: the object the geometry belongs to (null for one that belongs to none),
// the point, the surface's normal there turned towards the ray's start, and the distance along
// the ray.
struct SRayContact
{
    CObject* owner = nullptr;
    CVector3 point;
    CVector3 normal;
    float distance = 0.0f;
};

// The one collision space every world object's geometry lives in, the contact
// joints of the current sub-step, the queries asked of the space (what the
// camera sees, what a ray hits first, what touches a shape), and the object
// lists: the world objects with their deletion sweep, the thinkers and the
// steppers. Objects in the lists are not owned, except that the sweep deletes
// dead world objects. An exception (an ODE failure among them) inside a
// collision or query callback is logged and loses that pair only; one inside
// an object's Think, PhysicsStep or OnContactFeedback ends that call only.
class CPhysicsSpace
{
public:
    // The process-wide space; its lists live until process exit.
    static CPhysicsSpace& Get();

    // Makes the quad-tree space and the contact group; 0, or -1 (logged) when the space cannot be made.
    int Init();
    // Deletes every world object still listed, empties the lists, destroys the space and the contact group; 0.
    int Shutdown();
    bool IsReady() const { return m_ready; }
    // The space, or null when not ready; owned by this object.
    dSpaceID GetSpaceID() const { return m_space; }

    // Adds geom to the space (after the running collision pass when called from inside one); 0.
    int AddGeom(dGeomID geom);
    // Takes geom out of the space, or out of the geometries waiting to join it; 0.
    int RemoveGeom(dGeomID geom);
    // Appends object to the world list and puts its geometry in the space; 0.
    int AddObject(CObject* object);
    // Takes object out of the world list and its geometry out of the space; 0.
    int RemoveObject(CObject* object);
    // Appends object to the per-frame Think list; 0.
    int AddThinker(CObject* object);
    // Appends object to the per-sub-step PhysicsStep list; 0.
    int AddStepper(CObject* object);
    // Removes the first entry for object; 0, or -1 when it is not listed.
    int RemoveThinker(CObject* object);
    int RemoveStepper(CObject* object);

    // Appends the owner of every geometry touching query (not query itself); with descend, geometries
    // inside sub-spaces count one by one. 0, or -1 for a null list or a space that is not ready.
    int CollectTouching(dGeomID query, std::vector<CObject*>* out, bool descend);
    // The owner of the nearest geometry the ray hits, skipping geometries owned by ignore (with a null
    // ignore, those without an owner) and those rays pass through; null when nothing is hit (hitPoint
    // is then untouched), when the nearest hit has no owner, or when ray is not a ray.
    CObject* CastRay(dGeomID ray, CVector3* hitPoint, CObject* ignore);
    // The nearest geometry a ray from `from` along direction (any length but zero) meets within
    // length units, looking inside sub-spaces (a part without an owner of its own belongs to its
    // space's), skipping geometries rays pass through and those owned by ignore (null: none). True
    // with *hit filled; false (hit untouched) when nothing is met, for a zero or non-finite
    // direction, a start that is not finite, a length that is not finite and above 0, or a space
    // that is not ready.
    bool FindRayHit(const CVector3& from, const CVector3& direction, float length, const CObject* ignore,
                    SRayContact* hit);
    // Draws every object whose geometry touches the current camera's view frustum; 0, or -1 without camera.
    int DrawVisible();
    // How many objects the last DrawVisible drew.
    std::size_t GetDrawnCount() const { return m_drawnCount; }
    // Whether DrawVisible lets the space skip what lies beyond the box round the view (on from the
    // start); off, every geometry meets the plane test, which draws the same picture more slowly.
    void SetViewPruning(bool on) { m_viewPruning = on; }
    // Deletes every world object marked dead; 0.
    int DeleteDeadObjects();

    // Sub-step work, run by CPhysicsWorld::Step.
    void RunThinkers();
    void Collide();
    void RunSteppers();
    void DeliverContactFeedback();

    // The friction of a contact between geometries with these infos (either may be null): the mean
    // of both, the one that exists, or 0.5.
    static float MixFriction(const CGeomInfo* a, const CGeomInfo* b);

    const std::list<CObject*>& GetObjects() const { return m_objects.Items(); }
    const std::list<CObject*>& GetThinkers() const { return m_thinkers.Items(); }
    const std::list<CObject*>& GetSteppers() const { return m_steppers.Items(); }
    // The contact joints made by the last collision pass; owned by this object.
    dJointGroupID GetContactGroup() const { return m_contactGroup; }

private:
    friend struct SNearCallback;

    // One owner's copy of a contact joint's forces for the current sub-step.
    struct SFeedbackRecord
    {
        CObject* owner = nullptr;
        dJointFeedback feedback{};
        // Set when another record already receives this joint's forces: copied after the step.
        const dJointFeedback* shared = nullptr;
    };

    CPhysicsSpace() = default;
    void RequestFeedback(CObject* owner, dJointID joint);
    // Brackets a walk over the space for as long as it lives, however the walk ends (an ODE failure
    // leaving dSpaceCollide included); geometries added meanwhile join when the last walk ends.
    class CCollisionWalk
    {
    public:
        explicit CCollisionWalk(CPhysicsSpace& space) : m_space(space) { m_space.BeginCollision(); }
        ~CCollisionWalk() { m_space.EndCollision(); }
        CCollisionWalk(const CCollisionWalk&) = delete;
        CCollisionWalk& operator=(const CCollisionWalk&) = delete;

    private:
        CPhysicsSpace& m_space;
    };
    void BeginCollision();
    void EndCollision();

    dSpaceID m_space = nullptr;
    dJointGroupID m_contactGroup = nullptr;
    bool m_ready = false;
    int m_collisionDepth = 0;
    std::size_t m_drawnCount = 0;
    bool m_viewPruning = true;
    std::vector<dGeomID> m_pendingGeoms;
    std::vector<CObject*> m_visibleStorage;

    CObjectList m_objects;
    CObjectList m_thinkers;
    CObjectList m_steppers;
    // Records of the running sub-step, and those being delivered. A deque keeps each record where
    // it is as more are added (ODE holds a pointer to it), and both keep their records from one
    // sub-step to the next, so a sub-step in the same state as the last one allocates nothing.
    struct SFeedbackRecords
    {
        std::deque<SFeedbackRecord> records;
        std::size_t used = 0;
    };
    SFeedbackRecords m_feedback;
    SFeedbackRecords m_delivering;
};
