/*
 * Stops a physics body that went NaN or infinite from spoiling the simulation, by putting it back
 * at its last stored pose. BeforeStep lists the bodies reachable from the objects through their
 * own body, geometries and joints, and mends those broken since the last step. AfterStep, or
 * AfterFailedStep when the step failed, then checks the same records. These hold plain body
 * handles, so no listed body may be destroyed between BeforeStep and the call after the step.
 */
#include "physics/BodyCheck.h"

#include "core/Log.h"
#include "game/Object.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <typeinfo>

namespace {

bool AllFinite(const dReal* values, int count)
{
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

// ODE keeps rotations unit length; one far from it (all zeros after an overflowing spin) turns
// into NaN on the next step.
bool IsUnitRotation(const dReal* q)
{
    // This is the squared length, so lengths from about 0.71 to 1.41 pass. A NaN fails both
    // comparisons.
    const dReal norm = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    return norm > 0.5 && norm < 2.0;
}

// Force and torque count too: they are added up between steps, and a single bad one would spoil
// the velocity on the next step.
bool IsSound(dBodyID body)
{
    const dReal* rotation = dBodyGetQuaternion(body);
    return AllFinite(dBodyGetPosition(body), 3) && AllFinite(rotation, 4) && IsUnitRotation(rotation)
        && AllFinite(dBodyGetLinearVel(body), 3) && AllFinite(dBodyGetAngularVel(body), 3)
        && AllFinite(dBodyGetForce(body), 3) && AllFinite(dBodyGetTorque(body), 3);
}

std::string KindName(const CObject* owner)
{
    const char* mangled = typeid(*owner).name();
    int status = 0;
    // The demangled name is allocated with malloc, so it is copied into the string and released
    // with free, which also accepts null. When demangling fails the raw name is used.
    char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && readable ? readable : mangled;
    std::free(readable);
    return name;
}

constexpr dReal kOrigin[3] = {0, 0, 0};
constexpr dReal kNoTurn[4] = {1, 0, 0, 0};

// std::less orders unrelated pointers reliably, which a plain < does not promise.
bool BodyBefore(const auto& a, const auto& b)
{
    return std::less<dBodyID>()(a.body, b.body);
}

} // namespace

int CBodyCheck::BeforeStep(const std::list<CObject*>& objects)
{
    // The last step's records become the fallback poses for bodies broken since then.
    m_previous.swap(m_records);
    m_records.clear();
    for (CObject* object : objects) {
        Add(object->GetBody(), object);
        AddGeomBodies(object->GetGeom(), object);
    }
    // A body is often found both directly and through its geometries. Sorting brings such
    // duplicates together for std::unique and is also what the binary search in AddJoinedBodies
    // relies on.
    std::sort(m_records.begin(), m_records.end(), [](const SRecord& a, const SRecord& b) { return BodyBefore(a, b); });
    m_records.erase(std::unique(m_records.begin(), m_records.end(),
                                [](const SRecord& a, const SRecord& b) { return a.body == b.body; }),
                    m_records.end());
    // Set after the duplicates are gone and before joined bodies are appended, as it marks where
    // the sorted part ends.
    m_sorted = m_records.size();
    AddJoinedBodies();

    int putBack = 0;
    for (SRecord& record : m_records) {
        const dReal* position = dBodyGetPosition(record.body);
        const dReal* rotation = dBodyGetQuaternion(record.body);
        if (IsSound(record.body)) {
            record.Store(position, rotation);
            continue;
        }
        if (const SRecord* previous = FindPrevious(record.body, record.owner)) {
            record.Store(previous->position, previous->rotation);
        } else {
            // A body new since the last step: what is still usable of its own pose beats the origin.
            const bool turnUsable = AllFinite(rotation, 4) && IsUnitRotation(rotation);
            // Position and rotation are judged apart: a body with a NaN position but a good
            // rotation goes to the origin and keeps its turn.
            record.Store(AllFinite(position, 3) ? position : kOrigin, turnUsable ? rotation : kNoTurn);
        }
        PutBack(record);
        Report(record.owner);
        ++putBack;
    }
    return putBack;
}

// A broken body returns to the pose BeforeStep stored, so it loses just this step's movement.
int CBodyCheck::AfterStep()
{
    int putBack = 0;
    for (SRecord& record : m_records) {
        if (IsSound(record.body)) {
            // Kept for the next BeforeStep, which puts a body broken in between back here.
            record.Store(dBodyGetPosition(record.body), dBodyGetQuaternion(record.body));
            continue;
        }
        PutBack(record);
        Report(record.owner);
        ++putBack;
    }
    return putBack;
}

// After the usual check, forces are cleared on sound bodies as well, so nothing left over from the
// failed step is applied in the next one.
int CBodyCheck::AfterFailedStep()
{
    const int putBack = AfterStep();
    for (const SRecord& record : m_records) {
        dBodySetForce(record.body, 0, 0, 0);
        dBodySetTorque(record.body, 0, 0, 0);
    }
    return putBack;
}

int CBodyCheck::Reset()
{
    // The count of unlogged resets is written out before it is cleared. Forgetting the kinds lets
    // each be logged once more.
    if (m_silentResets > 0)
        CLog::Get().Error("Physics: " + std::to_string(m_silentResets)
                          + " more bodies went non-finite and were put back (their kinds are logged above)");
    m_records.clear();
    m_previous.clear();
    m_sorted = 0;
    m_kindsLogged.clear();
    m_resets = 0;
    m_silentResets = 0;
    return 0;
}

void CBodyCheck::Add(dBodyID body, CObject* owner)
{
    if (body != nullptr)
        m_records.push_back({body, owner});
}

void CBodyCheck::AddGeomBodies(dGeomID geom, CObject* owner)
{
    if (geom == nullptr)
        return;
    if (dGeomIsSpace(geom)) {
        // In ODE a space is itself a geometry, so the handle can be cast; nested spaces are
        // handled by the recursion.
        dSpaceID space = reinterpret_cast<dSpaceID>(geom);
        for (int i = 0, n = dSpaceGetNumGeoms(space); i < n; ++i)
            AddGeomBodies(dSpaceGetGeom(space, i), owner);
        return;
    }
    // A geometry without a body, such as fixed scenery, gives null here, which Add ignores.
    Add(dGeomGetBody(geom), owner);
}

void CBodyCheck::AddJoinedBodies()
{
    // Nearly every joined body also carries a geometry and is known already: the search is kept to
    // the sorted part, and the few found through joints are compared one by one.
    const auto known = [this](dBodyID body) {
        const SRecord key{body};
        if (std::binary_search(m_records.begin(), m_records.begin() + std::ptrdiff_t(m_sorted), key,
                               [](const SRecord& a, const SRecord& b) { return BodyBefore(a, b); }))
            return true;
        return std::any_of(m_records.begin() + std::ptrdiff_t(m_sorted), m_records.end(),
                           [body](const SRecord& record) { return record.body == body; });
    };
    // Records are appended while walking: bodies found through joints are walked in turn.
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        // Body and owner are copied out because push_back may move the records. An index is used
        // for the same reason.
        const dBodyID body = m_records[i].body;
        CObject* const owner = m_records[i].owner;
        for (int j = 0, n = dBodyGetNumJoints(body); j < n; ++j) {
            dJointID joint = dBodyGetJoint(body, j);
            if (dJointGetType(joint) == dJointTypeContact)
                continue;
            // Both sides are tried: the body itself is already known, and a side attached to the
            // world is null. Newly found bodies take over the owner of the body they were reached
            // from.
            for (int side = 0; side < 2; ++side) {
                const dBodyID other = dJointGetBody(joint, side);
                if (other != nullptr && !known(other))
                    m_records.push_back({other, owner});
            }
        }
    }
}

// Handles in the old records may belong to bodies destroyed since, so they are compared but never
// passed to ODE.
const CBodyCheck::SRecord* CBodyCheck::FindPrevious(dBodyID body, const CObject* owner) const
{
    // A body of the same address under another owner is a new body in a freed one's place.
    for (const SRecord& record : m_previous)
        if (record.body == body && record.owner == owner)
            return &record;
    return nullptr;
}

void CBodyCheck::PutBack(const SRecord& record)
{
    dBodySetPosition(record.body, record.position[0], record.position[1], record.position[2]);
    dBodySetQuaternion(record.body, record.rotation);
    // Velocities and forces are cleared because they may be the non-finite values themselves, and
    // would break the restored pose again on the next step.
    dBodySetLinearVel(record.body, 0, 0, 0);
    dBodySetAngularVel(record.body, 0, 0, 0);
    dBodySetForce(record.body, 0, 0, 0);
    dBodySetTorque(record.body, 0, 0, 0);
}

// Three broken bodies of one kind give one log line, with m_resets up by 3 and m_silentResets by
// 2.
void CBodyCheck::Report(CObject* owner)
{
    ++m_resets;
    const std::string kind = owner ? KindName(owner) : "world";
    if (!m_kindsLogged.insert(kind).second) {
        ++m_silentResets;
        return;
    }
    CLog::Get().Error("Physics: a body of a " + kind
                      + " went non-finite (NaN or infinite); it was put back where it last was, standing still."
                        " Later ones of this kind are only counted");
}
