#pragma once

#include <cstddef>
#include <memory>
#include <vector>

class CScriptableEntity;

// Owns every scriptable entity and frees those nothing reaches any more.
//
// An entity is reached while a script value (a handle block) names it, a live
// target holds it, a handle property of a reached entity names it, or one of
// its events runs; a new entity also stays until the first of these lets go.
// Losing the last of them frees it at once, and then whatever only it named:
// that happens when a handle block is finalized by Lua's collector, when a
// target is destroyed or takes another entity, and when a handle property is
// overwritten. None of those places uses an entity it does not keep reached.
// Entities kept only by a cycle of handle properties, or whose last reference
// went while their event ran, are found by a full sweep, run before a new
// entity joins once as many have joined since the last sweep as the store
// held then (at least 1024).
class CEntityStore
{
public:
    // The process-wide store; never destroyed, so targets destroyed at exit can still let go of
    // their entities (the entities left then are not freed).
    static CEntityStore& Get();

    // Takes entity into the store, after a sweep when one is due; returns it.
    CScriptableEntity* Add(std::unique_ptr<CScriptableEntity> entity);
    // Called when something that reached entity let go: frees it, and then what only it named,
    // when nothing reaches it any more.
    void Reconsider(CScriptableEntity* entity);
    // Frees every entity that nothing reaches, cycles of handle properties included; how many.
    int Sweep();
    // The entities alive now.
    std::size_t GetCount() const { return m_entities.size(); }
    // The index-th entity in the store's order (the order they joined, but that an entity freed
    // gives its place to the last one), for walks that must not depend on addresses; valid until
    // an entity joins or goes.
    const CScriptableEntity& GetAt(std::size_t index) const { return *m_entities[index]; }

private:
    static constexpr std::size_t kFirstSweep = 1024;

    CEntityStore() = default;
    // Takes entity out of the list and deletes it (its destructor lets go of what it named).
    void Free(CScriptableEntity* entity);

    std::vector<std::unique_ptr<CScriptableEntity>> m_entities;
    std::vector<CScriptableEntity*> m_queue;
    std::vector<CScriptableEntity*> m_marking;
    bool m_draining = false;
    bool m_sweeping = false;
    std::size_t m_addedSinceSweep = 0;
    std::size_t m_sweepBase = 0; // entities kept by the last sweep, or fewer when the store shrank since
};
