#pragma once

#include <cstddef>
#include <list>
#include <unordered_map>
#include <vector>

class CObject;

// Objects in the order they were appended, as the world, thinker and stepper lists keep them.
// An object may be listed more than once. Taking an object's first entry out costs the same
// however long the list is, so a frame in which many objects die costs in proportion to them.
// The objects are not owned.
class CObjectList
{
public:
    // The entries in order; lives as long as this list, and walks over it stay valid while
    // entries are appended (those are visited too).
    const std::list<CObject*>& Items() const { return m_items; }

    void PushBack(CObject* object);
    // Removes the first entry for object; 0, or -1 when it is not listed.
    int RemoveFirst(CObject* object);
    // Removes every entry of every dead object and appends each such object once to dead, in the
    // order of its first entry.
    void TakeDead(std::vector<CObject*>* dead);
    void Clear();

private:
    struct SEntries
    {
        std::list<CObject*>::iterator first;
        std::size_t count = 0;
    };

    std::list<CObject*> m_items;
    std::unordered_map<CObject*, SEntries> m_entries;
};
