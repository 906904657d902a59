#pragma once

#include "game/Object.h"

#include <optional>

namespace test {

// The smallest concrete world object: no geometry, no body. It remembers what the
// setters were given and reports a pose a test can choose.
class CProbeObject : public CObject
{
public:
    void Draw() override {}
    dGeomID GetGeom() override { return nullptr; }
    dBodyID GetBody() override { return nullptr; }

    CVector3 GetPosition() override { return position; }
    CVector3 GetForward() override { return forward; }
    void SetPosition(const CVector3& v) override { setPosition = v; }
    void ApplyForce(const CVector3& v) override { appliedForce = v; }
    void SetRotation(const CQuaternion& q) override { setRotation = q; }
    void SetForward(const CVector3& v) override { setForward = v; }

    bool Touched() const { return setPosition || appliedForce || setRotation || setForward; }

    CVector3 position{0, 0, 0};
    CVector3 forward{1, 0, 0};
    std::optional<CVector3> setPosition, appliedForce, setForward;
    std::optional<CQuaternion> setRotation;
};

// A concrete object that keeps every default of the base.
class CBareObject : public CObject
{
public:
    void Draw() override {}
    dGeomID GetGeom() override { return nullptr; }
    dBodyID GetBody() override { return nullptr; }
};

} // namespace test
