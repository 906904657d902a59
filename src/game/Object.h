#pragma once

#include "math/Quaternion.h"
#include "math/Vector3.h"
#include "script/ScriptableEntity.h"

#include <ode/ode.h>

#include <vector>

class CCameraView;
class CObjectRef;

// Base of everything in the game world. Every operation has a neutral default
// so each kind overrides only what it has. Objects are made by script
// functions and deleted only by the collision space's sweep after Kill.
class CObject : public CScriptableEntityTarget
{
public:
    CObject() = default;
    // Clears every weak reference to this object and frees its camera record (the renderer
    // forgets it first).
    ~CObject() override;

    virtual void Draw() = 0;
    // Copies the pose into the camera record, when this object holds one.
    virtual void UpdateCamera();
    // Frees the camera record; the renderer then has no camera if it was the current one.
    virtual void DetachCamera();
    // Makes (once) and returns this object's camera record, owned by this object, and makes it
    // the renderer's current camera.
    virtual CCameraView* AttachCamera();
    // The object's geometry (or a space holding all of them), owned by the object.
    virtual dGeomID GetGeom() = 0;
    // The object's body, owned by the object, or null for kinds without one.
    virtual dBodyID GetBody() = 0;
    virtual CVector3 GetForward();
    virtual CVector3 GetUp();
    virtual void SetForward(const CVector3& forward);
    virtual CVector3 GetLinearVelocity();
    virtual void SetLinearVelocity(const CVector3& velocity);
    virtual void SetPosition(const CVector3& position);
    virtual CVector3 GetPosition();
    virtual CQuaternion GetRotation();
    virtual void SetRotation(const CQuaternion& rotation);
    virtual void Pitch(float delta);
    virtual void Yaw(float angle);
    virtual void ApplyForce(const CVector3& force);
    virtual void ApplyDamage(float amount);
    // other is null for scenery.
    virtual void OnCollide(CObject* other);
    virtual void OnContactFeedback(const dJointFeedback& feedback);
    virtual void Think();
    virtual void PhysicsStep();

    // Marks the object for the next deletion sweep; returns this.
    CObject* Kill();
    bool IsDead() const { return m_dead; }
    // Points reference at this object and remembers it, so it can be cleared on destruction.
    void AddReference(CObjectRef* reference);
    // Clears reference and forgets it; nothing happens when it is not one of ours.
    void RemoveReference(CObjectRef* reference);
    // The camera record this object owns, or null.
    CCameraView* GetCamera() const { return m_camera; }

    bool m_wantsCollisionEvents = false;
    bool m_wantsContactFeedback = false;

protected:
    CCameraView* m_camera = nullptr;
    bool m_dead = false;
    std::vector<CObjectRef*> m_references;

private:
    void FreeCamera();
};

// A weak reference to an object: reads null once the object is destroyed.
class CObjectRef
{
public:
    CObjectRef() = default;
    explicit CObjectRef(CObject* object) { Set(object); }
    // Unregisters from the target.
    ~CObjectRef() { Set(nullptr); }
    CObjectRef(const CObjectRef&) = delete;
    CObjectRef& operator=(const CObjectRef&) = delete;

    // Points at object (may be null), leaving the previous target.
    void Set(CObject* object);
    // The target, or null once it has been destroyed; not owned.
    CObject* Get() const { return m_object; }

private:
    friend class CObject;
    CObject* m_object = nullptr;
};
