#include "CullingRows.h"

#include "BenchObjects.h"
#include "BenchWorld.h"
#include "TablePrinter.h"

#include "game/Object.h"
#include "physics/FrustumGeom.h"
#include "physics/PhysicsSpace.h"

#include <memory>
#include <string>

namespace {

struct SCullingState
{
    std::vector<CBenchBox*> boxes;
    std::size_t bruteForceCount = 0;
};

// What DrawVisible does, without the collision space: every listed object's box against the planes.
// The list is made afresh each pass, as DrawVisible makes its own, so only the search differs.
std::size_t DrawVisibleByBruteForce(const float* planes)
{
    std::vector<CObject*> visible;
    for (CObject* object : CPhysicsSpace::Get().GetObjects()) {
        dReal aabb[6];
        dGeomGetAABB(object->GetGeom(), aabb);
        if (FrustumTouchesBox(planes, aabb))
            visible.push_back(object);
    }
    for (CObject* object : visible)
        object->Draw();
    return visible.size();
}

SBenchRow MakeRow(const CBenchWorld& world, std::size_t boxes, int operations)
{
    auto state = std::make_shared<SCullingState>();
    const float* planes = world.GetFrustumPlanes();
    const std::string count = FormatCount(boxes);

    SBenchRow row;
    row.name = "Culling, 256 blocks + " + count + " objects";
    row.subject.name = "`DrawVisible`";
    row.subject.operations = operations;
    row.subject.run = [operations] {
        for (int i = 0; i < operations; ++i)
            CPhysicsSpace::Get().DrawVisible();
    };
    row.reference.name = "every box against 6 planes";
    row.reference.operations = operations;
    row.reference.run = [state, planes, operations] {
        for (int i = 0; i < operations; ++i)
            state->bruteForceCount = DrawVisibleByBruteForce(planes);
    };
    row.setUp = [state, boxes] { state->boxes = ScatterBenchBoxes(boxes, 1); };
    row.remark = [state] {
        return "drawn " + FormatCount(CPhysicsSpace::Get().GetDrawnCount()) + " of " +
               FormatCount(CPhysicsSpace::Get().GetObjects().size()) + " (brute force: " +
               FormatCount(state->bruteForceCount) + ")";
    };
    row.tearDown = [state] {
        for (CBenchBox* box : state->boxes)
            box->Kill();
        CPhysicsSpace::Get().DeleteDeadObjects();
        state->boxes.clear();
    };
    return row;
}

} // namespace

std::vector<SBenchRow> MakeCullingRows(const CBenchWorld& world)
{
    // Enough passes per sample that the smallest world still takes ten milliseconds or so.
    return {MakeRow(world, 200, 400), MakeRow(world, 2000, 80), MakeRow(world, 20000, 8)};
}
