/*
 * Gives game objects default behaviour, a camera of their own and weak references that turn null
 * when the object goes. The defaults do nothing or return fixed values until a derived type
 * overrides them. CObjectRef::Set leaves the old object's list through RemoveReference and joins
 * the new one's through AddReference; the destructor walks that list and clears each reference.
 * AttachCamera makes the camera on first use, UpdateCamera copies the object's pose into it, and
 * FreeCamera deletes it.
 */
#include "game/Object.h"

#include "render/CameraView.h"
#include "render/Renderer.h"

#include <algorithm>

CObject::~CObject()
{
    for (CObjectRef* reference : m_references)
        reference->m_object = nullptr;
    m_references.clear();
    // Not the virtual DetachCamera: the derived part is already gone.
    FreeCamera();
}

void CObject::FreeCamera()
{
    if (m_camera == nullptr)
        return;
    // The renderer is told first, while the pointer is still valid.
    CRenderer::Get().ForgetCamera(m_camera);
    delete m_camera;
    m_camera = nullptr;
}

void CObject::UpdateCamera()
{
    if (m_camera == nullptr)
        return;
    m_camera->position = GetPosition();
    m_camera->forward = GetForward();
    m_camera->up = GetUp();
}

void CObject::DetachCamera()
{
    FreeCamera();
}

CCameraView* CObject::AttachCamera()
{
    if (m_camera == nullptr)
        m_camera = new CCameraView(this);
    return CRenderer::Get().SetCamera(m_camera);
}

CVector3 CObject::GetForward()
{
    return {1.0f, 0.0f, 0.0f};
}

CVector3 CObject::GetUp()
{
    return {0.0f, 1.0f, 0.0f};
}

void CObject::SetForward(const CVector3&) {}

CVector3 CObject::GetLinearVelocity()
{
    return {};
}

void CObject::SetLinearVelocity(const CVector3&) {}
void CObject::SetPosition(const CVector3&) {}

CVector3 CObject::GetPosition()
{
    return {};
}

CQuaternion CObject::GetRotation()
{
    return {1.0f, 0.0f, 0.0f, 0.0f};
}

void CObject::SetRotation(const CQuaternion&) {}
void CObject::Pitch(float) {}
void CObject::Yaw(float) {}
void CObject::ApplyForce(const CVector3&) {}
void CObject::ApplyDamage(float) {}
void CObject::OnCollide(CObject*) {}
void CObject::OnContactFeedback(const dJointFeedback&) {}
void CObject::Think() {}
void CObject::PhysicsStep() {}

CObject* CObject::Kill()
{
    // Only sets the mark; nothing is deleted here.
    m_dead = true;
    return this;
}

void CObject::AddReference(CObjectRef* reference)
{
    reference->m_object = this;
    m_references.push_back(reference);
}

void CObject::RemoveReference(CObjectRef* reference)
{
    const auto it = std::find(m_references.begin(), m_references.end(), reference);
    if (it == m_references.end())
        return;
    reference->m_object = nullptr;
    m_references.erase(it);
}

void CObjectRef::Set(CObject* object)
{
    // Leaving the old list first keeps a single entry per reference, even when the same object is
    // set again.
    if (m_object != nullptr)
        m_object->RemoveReference(this);
    m_object = object;
    if (object != nullptr)
        object->AddReference(this);
}
