#include "script/EntityStore.h"

#include "script/ScriptableEntity.h"

#include <algorithm>

CEntityStore& CEntityStore::Get()
{
    static CEntityStore* store = new CEntityStore;
    return *store;
}

CScriptableEntity* CEntityStore::Add(std::unique_ptr<CScriptableEntity> entity)
{
    // A sweep costs the size of the store, at most twice the entities made since the last one:
    // each new entity pays a constant share.
    if (m_addedSinceSweep >= std::max(kFirstSweep, m_sweepBase))
        Sweep();
    ++m_addedSinceSweep;
    entity->m_storeIndex = m_entities.size();
    m_entities.push_back(std::move(entity));
    return m_entities.back().get();
}

void CEntityStore::Reconsider(CScriptableEntity* entity)
{
    entity->m_new = false;
    if (m_sweeping || entity->m_queued)
        return;
    entity->m_queued = true;
    m_queue.push_back(entity);
    // Freeing an entity lets go of what it named, which comes back here: the queue keeps a long
    // chain of named entities from nesting one call per link.
    if (m_draining)
        return;
    m_draining = true;
    while (!m_queue.empty()) {
        CScriptableEntity* next = m_queue.back();
        m_queue.pop_back();
        next->m_queued = false;
        if (!next->IsReached())
            Free(next);
    }
    m_draining = false;
}

int CEntityStore::Sweep()
{
    if (m_draining || m_sweeping)
        return 0;
    m_sweeping = true;
    m_marking.clear();
    for (const auto& entity : m_entities) {
        entity->m_marked = entity->IsRooted();
        if (entity->m_marked)
            m_marking.push_back(entity.get());
    }
    while (!m_marking.empty()) {
        CScriptableEntity* entity = m_marking.back();
        m_marking.pop_back();
        entity->ForEachNamed([this](CScriptableEntity* named) {
            if (!named->m_marked) {
                named->m_marked = true;
                m_marking.push_back(named);
            }
        });
    }

    // The unreached leave the list first, so that their destructors see a consistent store.
    std::vector<std::unique_ptr<CScriptableEntity>> unreached;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_entities.size(); ++i) {
        if (!m_entities[i]->m_marked) {
            unreached.push_back(std::move(m_entities[i]));
            continue;
        }
        m_entities[i]->m_storeIndex = kept;
        if (i != kept)
            m_entities[kept] = std::move(m_entities[i]);
        ++kept;
    }
    m_entities.resize(kept);
    const int freed = int(unreached.size());
    unreached.clear();
    m_sweepBase = kept;
    m_addedSinceSweep = 0;
    m_sweeping = false;
    return freed;
}

void CEntityStore::Free(CScriptableEntity* entity)
{
    const std::size_t index = entity->m_storeIndex;
    std::unique_ptr<CScriptableEntity> doomed = std::move(m_entities[index]);
    if (index + 1 != m_entities.size()) {
        m_entities[index] = std::move(m_entities.back());
        m_entities[index]->m_storeIndex = index;
    }
    m_entities.pop_back();
    m_sweepBase = std::min(m_sweepBase, m_entities.size());
}
