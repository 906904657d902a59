#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

// What a handle names. A script function that wants one kind reads every other
// kind as null.
enum class EHandleKind : std::uint8_t
{
    None = 0,
    Entity, // a CScriptableEntity
    Target, // a CScriptableEntityTarget: any object or resource
    Joint,  // an ODE joint
    Label,  // a text label on screen
    Sound,  // a sound loaded for playing
    Voice,  // a sound playing; gone once it ends
};

// A weak, copyable name for an engine object: a registry slot and the slot's
// generation when the name was made. It reads as null once the object is gone,
// even if another object later takes the same slot or address.
struct SHandle
{
    std::uint32_t slot = 0; // 0 is never used: the null handle
    std::uint32_t generation = 0;

    bool IsNull() const { return slot == 0; }
};

// Maps handles to live engine objects. Objects enter on their first handle and
// must leave (Release) when they are destroyed.
class CHandleRegistry
{
public:
    // The process-wide registry; never destroyed, so objects freed at process exit can still leave it.
    static CHandleRegistry& Get();

    // The handle of object as kind, registering it on first use; the null handle for a null object.
    SHandle Acquire(EHandleKind kind, void* object);
    // Every handle of object reads null from now on; nothing happens for an unregistered object.
    void Release(const void* object);
    // Every handle of every object of this kind reads null from now on (their owner is gone whole).
    void ReleaseKind(EHandleKind kind);
    // The object behind handle when it is alive and of this kind; null otherwise.
    void* Resolve(SHandle handle, EHandleKind kind) const;
    // The kind of the object behind handle, or None when it is gone.
    EHandleKind GetKind(SHandle handle) const;

    // Counts one more live script value (handle block) naming the object behind handle; nothing
    // happens when it is gone.
    void AddScriptRef(SHandle handle);
    // Counts one script value naming the object behind handle fewer; how many are left, or -1 when
    // the object is gone (its count went with it).
    int DropScriptRef(SHandle handle);
    // How many live script values name the object behind handle; 0 when it is gone.
    std::uint32_t GetScriptRefs(SHandle handle) const;

private:
    struct SSlot
    {
        void* object = nullptr;
        std::uint32_t generation = 0;
        EHandleKind kind = EHandleKind::None;
        std::uint32_t scriptRefs = 0;
    };

    CHandleRegistry();
    const SSlot* Find(SHandle handle) const;
    SSlot* Find(SHandle handle);

    std::vector<SSlot> m_slots;
    std::vector<std::uint32_t> m_freeSlots;
    std::unordered_map<const void*, std::uint32_t> m_slotOf;
};
