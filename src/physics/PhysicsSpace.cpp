#include "physics/PhysicsSpace.h"

#include "core/Log.h"
#include "game/Object.h"
#include "physics/FrustumGeom.h"
#include "physics/GeomInfo.h"
#include "physics/Geometry.h"
#include "physics/OdeFailure.h"
#include "physics/PhysicsWorld.h"
#include "render/CameraView.h"
#include "render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

constexpr float kQuadTreeCentre = 1285.0f;
constexpr float kQuadTreeExtent = 2570.0f;
constexpr int kQuadTreeDepth = 5;
constexpr int kMaxContacts = 10;

bool IsSpace(dGeomID geom)
{
    return dGeomIsSpace(geom) != 0;
}

// A contact the solver can use: a finite point and depth, and a normal of unit length. A sphere whose
// centre lies exactly on a mesh triangle (a character set down at ground height) gets a normal of
// 0/0 from ODE's collider; a joint made from it fails every world step.
bool IsUsableContact(const dContactGeom& contact)
{
    const dReal* n = contact.normal;
    const dReal length2 = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
    return std::isfinite(contact.depth) && std::isfinite(contact.pos[0]) && std::isfinite(contact.pos[1]) &&
           std::isfinite(contact.pos[2]) && std::fabs(length2 - 1) < 1e-3;
}

// Moves the usable contacts of the first n to the front; how many there are.
int KeepUsableContacts(dContact* contacts, int n)
{
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        if (!IsUsableContact(contacts[i].geom))
            continue;
        if (kept != i)
            contacts[kept] = contacts[i];
        ++kept;
    }
    return kept;
}

// The list may grow while it is walked: new entries are visited in the same walk. A failure
// inside one object's call is logged and the walk goes on with the next.
template <class F>
void Walk(const std::list<CObject*>& list, F call)
{
    for (auto it = list.begin(); it != list.end(); ++it)
        RunGuarded([&] { call(*it); });
}

struct STouchQuery
{
    std::vector<CObject*>* out;
    dGeomID query;
};

void AddOwner(STouchQuery* q, dGeomID geom)
{
    if (geom == q->query)
        return;
    if (const CGeomInfo* info = GetGeomInfo(geom); info && info->owner)
        q->out->push_back(info->owner);
}

void TouchFlat(void* data, dGeomID a, dGeomID b)
{
    auto* q = static_cast<STouchQuery*>(data);
    dContactGeom contact;
    if (dCollide(a, b, 1, &contact, sizeof(dContactGeom)) > 0) {
        AddOwner(q, a);
        AddOwner(q, b);
    }
}

void TouchDescending(void* data, dGeomID a, dGeomID b)
{
    if (IsSpace(a) || IsSpace(b)) {
        dSpaceCollide2(a, b, data, &GuardedNearCallback<TouchDescending>);
        return;
    }
    TouchFlat(data, a, b);
}

// The frustum's bounding-box test has already let through only what it touches (see FrustumGeom.h).
void AddVisibleOwner(void* data, dGeomID a, dGeomID b)
{
    auto* q = static_cast<STouchQuery*>(data);
    AddOwner(q, a);
    AddOwner(q, b);
}

struct SRayHit
{
    CVector3 point;
    float depth = std::numeric_limits<float>::infinity();
    dGeomID geom = nullptr;
    CObject* ignore = nullptr;
    dGeomID ray = nullptr;
};

void RayCallback(void* data, dGeomID a, dGeomID b)
{
    auto* hit = static_cast<SRayHit*>(data);
    dGeomID candidate = a == hit->ray ? b : a;
    const CGeomInfo* info = GetGeomInfo(candidate);
    if (info != nullptr && !info->rayHittable)
        return;
    dContactGeom contact;
    if (dCollide(a, b, 1, &contact, sizeof(dContactGeom)) < 1)
        return;
    // A geometry without an owner counts as owned by no one: it equals "ignore nothing".
    const CObject* owner = info ? info->owner : nullptr;
    if (float(contact.depth) < hit->depth && owner != hit->ignore) {
        hit->depth = float(contact.depth);
        hit->geom = candidate;
        hit->point = CVector3(float(contact.pos[0]), float(contact.pos[1]), float(contact.pos[2]));
    }
}

struct SRaySearch
{
    dGeomID ray = nullptr;
    CVector3 direction; // of unit length
    const CObject* ignore = nullptr;
    CObject* spaceOwner = nullptr; // the owner of the sub-space being searched, for parts without one
    bool found = false;
    SRayContact nearest;
};

void SearchRay(void* data, dGeomID a, dGeomID b)
{
    auto* search = static_cast<SRaySearch*>(data);
    dGeomID candidate = a == search->ray ? b : a;
    const CGeomInfo* info = GetGeomInfo(candidate);
    CObject* owner = info && info->owner ? info->owner : search->spaceOwner;
    if (IsSpace(candidate)) {
        // A copy searches the sub-space, so that a failure inside it leaves this search as it was.
        SRaySearch inner = *search;
        inner.spaceOwner = owner;
        dSpaceCollide2(search->ray, candidate, &inner, &GuardedNearCallback<SearchRay>);
        inner.spaceOwner = search->spaceOwner;
        *search = inner;
        return;
    }
    if ((info && !info->rayHittable) || (search->ignore != nullptr && owner == search->ignore))
        return;
    // The ray first, so that ODE gives the normal of the candidate's surface.
    dContactGeom contact;
    if (dCollide(search->ray, candidate, 1, &contact, sizeof contact) < 1)
        return;
    const float distance = float(contact.depth);
    if (search->found && !(distance < search->nearest.distance))
        return;
    CVector3 normal(float(contact.normal[0]), float(contact.normal[1]), float(contact.normal[2]));
    if (normal.Dot(search->direction) > 0.0f)
        normal = normal * -1.0f;
    search->found = true;
    search->nearest = {owner, CVector3(float(contact.pos[0]), float(contact.pos[1]), float(contact.pos[2])), normal,
                       distance};
}

struct SGeomDestroyer
{
    void operator()(dxGeom* geom) const { DestroyGeom(geom); }
};

} // namespace

// Turns touching geometries into collision events and contact joints.
struct SNearCallback
{
    static void Call(void* data, dGeomID a, dGeomID b)
    {
        constexpr auto guarded = &GuardedNearCallback<Call>;
        if (IsSpace(a) || IsSpace(b)) {
            dSpaceCollide2(a, b, data, guarded);
            if (IsSpace(a))
                dSpaceCollide(reinterpret_cast<dSpaceID>(a), data, guarded);
            if (IsSpace(b))
                dSpaceCollide(reinterpret_cast<dSpaceID>(b), data, guarded);
            return;
        }
        dBodyID bodyA = dGeomGetBody(a);
        dBodyID bodyB = dGeomGetBody(b);
        if (bodyA == nullptr && bodyB == nullptr)
            return;
        if (bodyA != nullptr && bodyB != nullptr && dAreConnected(bodyA, bodyB))
            return;

        dContact contacts[kMaxContacts];
        const int touching = dCollide(a, b, kMaxContacts, &contacts[0].geom, sizeof(dContact));
        if (touching < 1)
            return;
        CGeomInfo* infoA = GetGeomInfo(a);
        CGeomInfo* infoB = GetGeomInfo(b);
        if ((infoA && !infoA->collidable) || (infoB && !infoB->collidable))
            return;

        CObject* ownerA = infoA ? infoA->owner : nullptr;
        CObject* ownerB = infoB ? infoB->owner : nullptr;
        if (ownerA && ownerA->m_wantsCollisionEvents)
            ownerA->OnCollide(ownerB);
        if (ownerB && ownerB->m_wantsCollisionEvents)
            ownerB->OnCollide(ownerA);

        const bool probeA = infoA && infoA->groundProbe && bodyA;
        const bool probeB = infoB && infoB->groundProbe && bodyB;
        const dReal groundA = probeA ? dBodyGetPosition(bodyA)[1] : 0;
        const dReal groundB = probeB ? dBodyGetPosition(bodyB)[1] : 0;

        const float mu = CPhysicsSpace::MixFriction(infoA, infoB);

        CPhysicsSpace& space = CPhysicsSpace::Get();
        dWorldID world = CPhysicsWorld::Get().GetWorldID();
        // The geometries touch whatever their contacts are like: the events above go out all the same.
        const int n = KeepUsableContacts(contacts, touching);
        for (int i = 0; i < n; ++i) {
            dContact& contact = contacts[i];
            if (probeA && contact.geom.pos[1] < groundA)
                infoA->onGround = true;
            if (probeB && contact.geom.pos[1] < groundB)
                infoB->onGround = true;
            contact.surface.mode = dContactBounce | dContactApprox1;
            contact.surface.mu = mu;
            contact.surface.bounce = 0;
            contact.surface.bounce_vel = 0;
            contact.surface.slip1 = 0;
            contact.surface.slip2 = 0;
            if (world == nullptr)
                continue;
            dJointID joint = dJointCreateContact(world, space.m_contactGroup, &contact);
            dJointAttach(joint, bodyA, bodyB);
            if (ownerA && ownerA->m_wantsContactFeedback)
                space.RequestFeedback(ownerA, joint);
            if (ownerB && ownerB->m_wantsContactFeedback)
                space.RequestFeedback(ownerB, joint);
        }
    }
};

float CPhysicsSpace::MixFriction(const CGeomInfo* a, const CGeomInfo* b)
{
    if (a && b)
        return (a->friction + b->friction) * 0.5f;
    if (a || b)
        return (a ? a : b)->friction;
    return 0.5f;
}

CPhysicsSpace& CPhysicsSpace::Get()
{
    static CPhysicsSpace space;
    return space;
}

int CPhysicsSpace::Init()
{
    if (m_ready)
        return 0;
    const dVector3 centre = {kQuadTreeCentre, 0, kQuadTreeCentre, 0};
    const dVector3 extents = {kQuadTreeExtent, kQuadTreeExtent, kQuadTreeExtent, 0};
    m_space = dQuadTreeSpaceCreate(nullptr, centre, extents, kQuadTreeDepth);
    m_contactGroup = dJointGroupCreate(0);
    if (m_space == nullptr) {
        CLog::Get().Error("Unable to create quad tree space!");
        return -1;
    }
    // Objects keep their own geometries: destroying the space must not destroy them too.
    dSpaceSetCleanup(m_space, 0);
    m_ready = true;
    return 0;
}

int CPhysicsSpace::Shutdown()
{
    // World objects live as long as the engine runs: their geometries and bodies go with this
    // space and the world, so none may outlive them.
    for (CObject* object : m_objects.Items())
        object->Kill();
    DeleteDeadObjects();
    m_thinkers.Clear();
    m_steppers.Clear();
    m_ready = false;
    m_pendingGeoms.clear();
    m_feedback.records.clear();
    m_feedback.used = 0;
    m_delivering.records.clear();
    m_delivering.used = 0;
    if (m_contactGroup != nullptr) {
        dJointGroupDestroy(m_contactGroup);
        m_contactGroup = nullptr;
    }
    if (m_space != nullptr) {
        dSpaceDestroy(m_space);
        m_space = nullptr;
    }
    return 0;
}

int CPhysicsSpace::AddGeom(dGeomID geom)
{
    if (!m_ready || geom == nullptr)
        return 0;
    // ODE refuses changes to a space while it is being collided; such additions wait for the pass to end.
    if (m_collisionDepth > 0)
        m_pendingGeoms.push_back(geom);
    else
        dSpaceAdd(m_space, geom);
    return 0;
}

int CPhysicsSpace::AddObject(CObject* object)
{
    if (object == nullptr)
        return 0;
    m_objects.PushBack(object);
    AddGeom(object->GetGeom());
    return 0;
}

int CPhysicsSpace::RemoveObject(CObject* object)
{
    if (object == nullptr)
        return 0;
    m_objects.RemoveFirst(object);
    return RemoveGeom(object->GetGeom());
}

int CPhysicsSpace::RemoveGeom(dGeomID geom)
{
    if (!m_ready || geom == nullptr)
        return 0;
    const auto pending = std::find(m_pendingGeoms.begin(), m_pendingGeoms.end(), geom);
    if (pending != m_pendingGeoms.end())
        m_pendingGeoms.erase(pending);
    else if (dGeomGetSpace(geom) == m_space)
        dSpaceRemove(m_space, geom);
    return 0;
}

int CPhysicsSpace::AddThinker(CObject* object)
{
    m_thinkers.PushBack(object);
    return 0;
}

int CPhysicsSpace::AddStepper(CObject* object)
{
    m_steppers.PushBack(object);
    return 0;
}

int CPhysicsSpace::RemoveThinker(CObject* object)
{
    return m_thinkers.RemoveFirst(object);
}

int CPhysicsSpace::RemoveStepper(CObject* object)
{
    return m_steppers.RemoveFirst(object);
}

int CPhysicsSpace::CollectTouching(dGeomID query, std::vector<CObject*>* out, bool descend)
{
    if (out == nullptr || !m_ready || query == nullptr)
        return -1;
    STouchQuery q{out, query};
    const CCollisionWalk walk(*this);
    dSpaceCollide2(query, reinterpret_cast<dGeomID>(m_space), &q,
                   descend ? &GuardedNearCallback<TouchDescending> : &GuardedNearCallback<TouchFlat>);
    return 0;
}

CObject* CPhysicsSpace::CastRay(dGeomID ray, CVector3* hitPoint, CObject* ignore)
{
    if (!m_ready || ray == nullptr || dGeomGetClass(ray) != dRayClass)
        return nullptr;
    SRayHit hit;
    hit.ignore = ignore;
    hit.ray = ray;
    {
        const CCollisionWalk walk(*this);
        dSpaceCollide2(ray, reinterpret_cast<dGeomID>(m_space), &hit, &GuardedNearCallback<RayCallback>);
    }
    if (hit.geom == nullptr)
        return nullptr;
    if (hitPoint != nullptr)
        *hitPoint = hit.point;
    const CGeomInfo* info = GetGeomInfo(hit.geom);
    return info ? info->owner : nullptr;
}

bool CPhysicsSpace::FindRayHit(const CVector3& from, const CVector3& direction, float length,
                               const CObject* ignore, SRayContact* hit)
{
    const double dx = direction.x, dy = direction.y, dz = direction.z;
    const double norm = std::sqrt(dx * dx + dy * dy + dz * dz);
    // ODE stops on a zero direction; the length test also turns NaN away.
    if (!m_ready || hit == nullptr || !from.IsFinite() || !std::isfinite(norm) || !(norm > 0.0) ||
        !std::isfinite(length) || !(length > 0.0f))
        return false;
    const CVector3 unit(float(dx / norm), float(dy / norm), float(dz / norm));
    const std::unique_ptr<dxGeom, SGeomDestroyer> ray(dCreateRay(nullptr, length));
    dGeomRaySet(ray.get(), from.x, from.y, from.z, unit.x, unit.y, unit.z);
    // A mesh answers with its nearest triangle instead of the first one it happens to test.
    dGeomRaySetClosestHit(ray.get(), 1);
    SRaySearch search;
    search.ray = ray.get();
    search.direction = unit;
    search.ignore = ignore;
    {
        const CCollisionWalk walk(*this);
        dSpaceCollide2(ray.get(), reinterpret_cast<dGeomID>(m_space), &search, &GuardedNearCallback<SearchRay>);
    }
    if (!search.found)
        return false;
    *hit = search.nearest;
    return true;
}

int CPhysicsSpace::DrawVisible()
{
    CCameraView* camera = CRenderer::Get().GetCamera();
    m_drawnCount = 0;
    if (camera == nullptr)
        return -1;
    dGeomID frustum = m_ready ? CreateFrustumGeom(&camera->frustumPlanes[0][0], m_viewPruning) : nullptr;
    if (frustum == nullptr)
        return 0;
    // The list's storage is kept from frame to frame; a Draw that draws the view again gets a new one.
    std::vector<CObject*> visible;
    visible.swap(m_visibleStorage);
    visible.clear();
    STouchQuery q{&visible, frustum};
    {
        const CCollisionWalk walk(*this);
        dSpaceCollide2(frustum, reinterpret_cast<dGeomID>(m_space), &q, &GuardedNearCallback<AddVisibleOwner>);
    }
    DestroyGeom(frustum);
    for (CObject* object : visible)
        object->Draw();
    m_drawnCount = visible.size();
    visible.swap(m_visibleStorage);
    return 0;
}

int CPhysicsSpace::DeleteDeadObjects()
{
    // Each destructor takes its object out of the lists again (RemoveObject): those find it gone.
    std::vector<CObject*> dead;
    m_objects.TakeDead(&dead);
    for (CObject* object : dead)
        delete object;
    return 0;
}

void CPhysicsSpace::RunThinkers()
{
    Walk(m_thinkers.Items(), [](CObject* object) { object->Think(); });
}

void CPhysicsSpace::RunSteppers()
{
    Walk(m_steppers.Items(), [](CObject* object) { object->PhysicsStep(); });
}

void CPhysicsSpace::Collide()
{
    if (!m_ready)
        return;
    dJointGroupEmpty(m_contactGroup);
    const CCollisionWalk walk(*this);
    dSpaceCollide(m_space, m_contactGroup, &GuardedNearCallback<SNearCallback::Call>);
}

void CPhysicsSpace::BeginCollision()
{
    ++m_collisionDepth;
}

void CPhysicsSpace::EndCollision()
{
    if (--m_collisionDepth > 0 || !m_ready)
        return;
    for (dGeomID geom : m_pendingGeoms)
        dSpaceAdd(m_space, geom);
    m_pendingGeoms.clear();
}

void CPhysicsSpace::RequestFeedback(CObject* owner, dJointID joint)
{
    if (m_feedback.used == m_feedback.records.size())
        m_feedback.records.emplace_back();
    SFeedbackRecord& record = m_feedback.records[m_feedback.used++];
    record = SFeedbackRecord{};
    record.owner = owner;
    // ODE keeps one feedback pointer per joint: a second owner copies the first's forces.
    if (const dJointFeedback* existing = dJointGetFeedback(joint))
        record.shared = existing;
    else
        dJointSetFeedback(joint, &record.feedback);
}

void CPhysicsSpace::DeliverContactFeedback()
{
    // Records made while delivering (an owner's reaction colliding again) wait for the next sub-step.
    m_feedback.records.swap(m_delivering.records);
    std::swap(m_feedback.used, m_delivering.used);
    for (std::size_t i = 0; i < m_delivering.used; ++i) {
        SFeedbackRecord& record = m_delivering.records[i];
        if (record.shared != nullptr)
            record.feedback = *record.shared;
        RunGuarded([&] { record.owner->OnContactFeedback(record.feedback); });
    }
    m_delivering.used = 0;
}
