#include "DeletionRows.h"

#include "BenchObjects.h"
#include "TablePrinter.h"

#include "physics/PhysicsSpace.h"

#include <memory>
#include <string>

namespace {

constexpr std::size_t kBoxes = 1000;

// Makes the world's boxes afresh and kills every stride-th one, so the dead lie spread along the list.
SBenchCase MakeSweep(std::size_t killed)
{
    auto boxes = std::make_shared<std::vector<CBenchBox*>>();
    const std::size_t stride = kBoxes / killed;
    SBenchCase side;
    side.name = FormatCount(killed) + " killed";
    side.prepare = [boxes, stride] {
        *boxes = ScatterBenchBoxes(kBoxes, 2);
        for (std::size_t i = 0; i < boxes->size(); i += stride)
            (*boxes)[i]->Kill();
        // As a frame leaves the space before its sweep: the new boxes have been through a collision
        // pass. Until then ODE keeps them on a list of moved geometries that every removal searches.
        CPhysicsSpace::Get().Collide();
    };
    side.run = [] { CPhysicsSpace::Get().DeleteDeadObjects(); };
    // The killed ones are gone by now: only the survivors may be touched.
    side.finish = [boxes, stride] {
        for (std::size_t i = 0; i < boxes->size(); ++i)
            if (i % stride != 0)
                (*boxes)[i]->Kill();
        CPhysicsSpace::Get().DeleteDeadObjects();
        boxes->clear();
    };
    return side;
}

} // namespace

std::vector<SBenchRow> MakeDeletionRows()
{
    SBenchRow row;
    row.name = "Deletion, one frame's sweep";
    row.subject = MakeSweep(1000);
    row.reference = MakeSweep(10);
    row.remark = [] { return "world: 256 blocks + " + FormatCount(kBoxes) + " objects"; };
    return {row};
}
