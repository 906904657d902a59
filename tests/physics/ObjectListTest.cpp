// The order the world, thinker and stepper lists keep through removals and sweeps, with objects
// listed more than once.

#include "game/Object.h"
#include "physics/ObjectList.h"

#include <gtest/gtest.h>

#include <list>
#include <vector>

namespace {

// Each table row takes a CObjectList through the same steps: append, remove, append again, kill,
// sweep. It then compares the entries left and the objects swept, both in order. The marks have no
// geometry or body, so no physics world is needed.
class CMark : public CObject
{
public:
    void Draw() override {}
    dGeomID GetGeom() override { return nullptr; }
    dBodyID GetBody() override { return nullptr; }
};

TEST(ObjectListTest, RemovalsAndSweepsKeepTheOrderOfWhatRemains)
{
    // Objects by number: 0 to 3.
    struct SCase
    {
        const char* name;
        std::vector<int> appended;
        std::vector<int> removed; // each takes out the first entry of its object
        std::vector<int> appendedAfter;
        std::vector<int> killed;
        std::vector<int> left;
        std::vector<int> swept;
    };
    // In the fourth row, killing 0 and 2 drops both entries of each from 2, 0, 1, 0, 2, 3 and
    // leaves 1, 3. The sweep reports 2 before 0 because 2 is met first.
    const SCase cases[] = {
        {"first, middle and last go", {0, 1, 2, 3}, {1, 0, 3}, {}, {}, {2}, {}},
        {"a repeat loses its first entry only", {0, 1, 0, 2, 0}, {0, 0}, {}, {}, {1, 2, 0}, {}},
        {"removed and appended again goes last", {0, 1, 2}, {0}, {0}, {}, {1, 2, 0}, {}},
        {"the dead are swept once each, in list order", {2, 0, 1, 0, 2, 3}, {}, {}, {0, 2}, {1, 3}, {2, 0}},
        {"a removed entry is not swept", {0, 1, 0}, {0, 1}, {}, {0}, {}, {0}},
    };
    for (const SCase& test : cases) {
        // Fresh marks for each case, so no kill carries over. They live on the stack, so the sweep
        // may only hand them over, not delete them.
        CMark marks[4];
        const auto objects = [&marks](const std::vector<int>& numbers) {
            std::vector<CObject*> out;
            for (int n : numbers)
                out.push_back(&marks[n]);
            return out;
        };
        CObjectList list;
        for (CObject* object : objects(test.appended))
            list.PushBack(object);
        // RemoveFirst answers 0 when it took an entry out and -1 when the object was not listed.
        for (CObject* object : objects(test.removed))
            EXPECT_EQ(0, list.RemoveFirst(object)) << test.name;
        for (CObject* object : objects(test.appendedAfter))
            list.PushBack(object);
        for (CObject* object : objects(test.killed))
            object->Kill();
        std::vector<CObject*> swept;
        list.TakeDead(&swept);

        const std::vector<CObject*> left = objects(test.left);
        EXPECT_EQ(std::list<CObject*>(left.begin(), left.end()), list.Items()) << test.name;
        EXPECT_EQ(objects(test.swept), swept) << test.name;
        for (CObject* object : swept)
            EXPECT_EQ(-1, list.RemoveFirst(object)) << test.name << ": a swept object is no longer listed";
    }
}

} // namespace
