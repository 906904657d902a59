#pragma once

#include <ode/ode.h>

#include <algorithm>
#include <list>
#include <set>
#include <string>
#include <vector>

class CObject;

// Keeps the world's bodies finite around each world step. One body with a NaN
// or infinite position, rotation, velocity or force poisons every body it
// touches within a step or two, and ODE stops the process on some of them.
//
// The bodies watched are those of the world objects: each object's own body,
// the bodies of its geometries (inside its own space too) and every body
// joined to one of those by a joint other than a contact. A body put back
// returns to its last finite position and rotation and stands still, with no
// force or torque on it. The first body put back of each object kind is
// logged; later ones are counted.
class CBodyCheck
{
public:
    // Records where the bodies of objects are before a step; a body already broken (by engine code
    // since the last step) is put back first, to where the last step left it. Returns how many
    // were put back.
    int BeforeStep(const std::list<CObject*>& objects);
    // Puts back, to where BeforeStep found them, the bodies the step broke, and notes where the
    // others are now; returns how many were put back.
    int AfterStep();
    // The same after a step ODE gave up on halfway, which leaves the forces of the bodies it did not
    // reach in place: every recorded body's force and torque are cleared, so none is applied twice.
    int AfterFailedStep();

    // Bodies put back since the last Reset.
    int GetResetCount() const { return m_resets; }
    // Logs how many bodies were put back without a log line of their own, and forgets the records,
    // the count and the kinds logged; 0.
    int Reset();

private:
    struct SRecord
    {
        dBodyID body = nullptr;
        CObject* owner = nullptr; // compared only: a previous record's owner may be gone
        dVector3 position{};
        dQuaternion rotation{};

        void Store(const dReal* from, const dReal* turn)
        {
            std::copy(from, from + 3, position);
            std::copy(turn, turn + 4, rotation);
        }
    };

    void Add(dBodyID body, CObject* owner);
    void AddGeomBodies(dGeomID geom, CObject* owner);
    void AddJoinedBodies();
    // The previous step's record of body for owner, or null.
    const SRecord* FindPrevious(dBodyID body, const CObject* owner) const;
    void PutBack(const SRecord& record);
    void Report(CObject* owner);

    std::vector<SRecord> m_records;
    std::vector<SRecord> m_previous;
    std::size_t m_sorted = 0; // m_records[0, m_sorted) is sorted by body
    std::set<std::string> m_kindsLogged;
    int m_resets = 0;
    int m_silentResets = 0;
};
