/*
 * Finds the objects touching a temporary sphere geometry, pushes and damages each by its distance
 * from the centre, and destroys the sphere once all are handled.
 */
#include "physics/Blast.h"

#include "game/Object.h"
#include "physics/Geometry.h"
#include "physics/PhysicsSpace.h"

#include <algorithm>
#include <cmath>
#include <vector>

void ApplyBlast(const CVector3& centre, float radius, float strength)
{
    // Written as a negated comparison so that a NaN radius is refused too.
    if (!(radius > 0.0f) || !std::isfinite(radius) || !std::isfinite(strength) || !centre.IsFinite())
        return;
    dGeomID sphere = CreateSphereGeom(radius, nullptr);
    dGeomSetPosition(sphere, centre.x, centre.y, centre.z);
    std::vector<CObject*> touched;
    CPhysicsSpace::Get().CollectTouching(sphere, &touched, true);
    const float r2 = radius * radius;
    for (CObject* object : touched) {
        const CVector3 position = object->GetPosition();
        CVector3 direction = position - centre;
        if (!(direction.Length() > 0.0f))
            continue;
        direction.Normalize();
        // With radius 10 and strength 500, an object 5 away gets (100 - 25) * 500 / 100 = 375 as
        // force and 3.75 as damage.
        const float d2 = position.DistanceSquared(centre);
        // Beyond the radius the fall-off turns negative: an explosion never pulls or heals.
        const float k = std::max(0.0f, (r2 - d2) * strength / r2);
        if (k <= 0.0f)
            continue;
        object->ApplyForce(direction * k);
        object->ApplyDamage(k / 100.0f);
    }
    DestroyGeom(sphere);
}
