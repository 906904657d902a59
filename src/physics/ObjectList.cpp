#include "physics/ObjectList.h"

#include "game/Object.h"

#include <algorithm>

void CObjectList::PushBack(CObject* object)
{
    const auto entry = m_items.insert(m_items.end(), object);
    SEntries& entries = m_entries[object];
    if (entries.count++ == 0)
        entries.first = entry;
}

int CObjectList::RemoveFirst(CObject* object)
{
    const auto found = m_entries.find(object);
    if (found == m_entries.end())
        return -1;
    SEntries& entries = found->second;
    const auto next = m_items.erase(entries.first);
    if (--entries.count == 0)
        m_entries.erase(found);
    else
        // Only an object listed twice pays for a search, and only up to its next entry.
        entries.first = std::find(next, m_items.end(), object);
    return 0;
}

void CObjectList::TakeDead(std::vector<CObject*>* dead)
{
    for (auto it = m_items.begin(); it != m_items.end();) {
        CObject* object = *it;
        if (!object->IsDead()) {
            ++it;
            continue;
        }
        it = m_items.erase(it);
        // The walk meets an object's first entry first: the later ones find it already taken.
        if (m_entries.erase(object) != 0)
            dead->push_back(object);
    }
}

void CObjectList::Clear()
{
    m_items.clear();
    m_entries.clear();
}
