/*
 * Hands out slot-and-generation handles for object addresses and resolves them again. Acquire
 * gives an address a slot or returns the handle it already has; Release empties the slot and
 * raises its generation, so handles given out earlier stop matching. Lookups and script reference
 * counts go through Find, which turns stale handles away. The registry stores addresses only and
 * deletes no object.
 */
#include "script/Handle.h"

CHandleRegistry& CHandleRegistry::Get()
{
    // Never deleted, so destructors running at process exit can still reach it.
    static CHandleRegistry* registry = new CHandleRegistry;
    return *registry;
}

CHandleRegistry::CHandleRegistry()
    : m_slots(1) // slot 0 stays empty: it is the null handle
{
}

SHandle CHandleRegistry::Acquire(EHandleKind kind, void* object)
{
    if (!object || kind == EHandleKind::None)
        return {};

    const auto found = m_slotOf.find(object);
    if (found != m_slotOf.end()) {
        const SSlot& slot = m_slots[found->second];
        if (slot.kind == kind)
            return {found->second, slot.generation};
        // The address was freed without leaving and now holds something else.
        Release(object);
    }

    std::uint32_t index;
    // A reused slot already had its generation raised by Release: if the old handle was slot 5,
    // generation 7, the new one is slot 5, generation 8.
    if (!m_freeSlots.empty()) {
        index = m_freeSlots.back();
        m_freeSlots.pop_back();
    } else {
        index = static_cast<std::uint32_t>(m_slots.size());
        m_slots.emplace_back();
    }
    // Taken only now, since emplace_back may move the slots and leave an earlier reference
    // dangling.
    SSlot& slot = m_slots[index];
    slot.object = object;
    slot.kind = kind;
    m_slotOf.emplace(object, index);
    return {index, slot.generation};
}

void CHandleRegistry::Release(const void* object)
{
    const auto found = m_slotOf.find(object);
    if (found == m_slotOf.end())
        return;
    // Copied out first, because erasing the map entry invalidates found.
    const std::uint32_t index = found->second;
    m_slotOf.erase(found);

    SSlot& slot = m_slots[index];
    slot.object = nullptr;
    slot.kind = EHandleKind::None;
    // Blocks still naming the old generation are not counted against the next object.
    slot.scriptRefs = 0;
    // A slot whose generation would wrap is retired, so an old handle can never match again.
    if (++slot.generation != 0)
        m_freeSlots.push_back(index);
}

void CHandleRegistry::ReleaseKind(EHandleKind kind)
{
    std::vector<const void*> objects;
    for (const SSlot& slot : m_slots)
        if (slot.object != nullptr && slot.kind == kind)
            objects.push_back(slot.object);
    for (const void* object : objects)
        Release(object);
}

const CHandleRegistry::SSlot* CHandleRegistry::Find(SHandle handle) const
{
    if (handle.slot == 0 || handle.slot >= m_slots.size())
        return nullptr;
    const SSlot& slot = m_slots[handle.slot];
    // The object test also covers a retired slot, whose generation has wrapped to 0 but which
    // stays empty.
    if (slot.generation != handle.generation || !slot.object)
        return nullptr;
    return &slot;
}

CHandleRegistry::SSlot* CHandleRegistry::Find(SHandle handle)
{
    return const_cast<SSlot*>(static_cast<const CHandleRegistry*>(this)->Find(handle));
}

void CHandleRegistry::AddScriptRef(SHandle handle)
{
    if (SSlot* slot = Find(handle))
        ++slot->scriptRefs;
}

int CHandleRegistry::DropScriptRef(SHandle handle)
{
    SSlot* slot = Find(handle);
    if (slot == nullptr)
        return -1;
    // The count stops at 0, and -1 is kept for a handle that no longer matches, so callers can
    // tell the two apart.
    if (slot->scriptRefs > 0)
        --slot->scriptRefs;
    return int(slot->scriptRefs);
}

std::uint32_t CHandleRegistry::GetScriptRefs(SHandle handle) const
{
    const SSlot* slot = Find(handle);
    return slot ? slot->scriptRefs : 0;
}

void* CHandleRegistry::Resolve(SHandle handle, EHandleKind kind) const
{
    const SSlot* slot = Find(handle);
    // Asking for the wrong kind gives null even for a live handle, which guards the caller's cast
    // from void*.
    return slot && slot->kind == kind ? slot->object : nullptr;
}

EHandleKind CHandleRegistry::GetKind(SHandle handle) const
{
    const SSlot* slot = Find(handle);
    return slot ? slot->kind : EHandleKind::None;
}
