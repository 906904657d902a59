// Design notes.
//
// What counts. The items are what a game shows and plays with: the objects' kinds, poses,
// velocities and health, and the entities' properties (names, types, values; a handle property by
// the kind it names, while that lives). Values are hashed by their bits, so a replay matches only
// when it computed the very same numbers. The drawn picture, the sounds and the script's locals
// are not items: they follow from these, or cannot change the world without changing them.
//
// The collector. Lua frees an entity nothing reaches when its collector gets round to it, which
// follows the script's allocations, and those follow addresses (a table keyed by handles fills
// its slots as their addresses fall). So the caller collects fully before a check (CPlayThrough),
// entities are taken as a set (their hashes sorted) rather than in the store's order, and a
// handle property counts by what it names rather than by its slot number.

#include "app/WorldChecksum.h"

#include "game/NPC.h"
#include "game/Object.h"
#include "physics/PhysicsSpace.h"
#include "script/EntityStore.h"
#include "script/Handle.h"
#include "script/ScriptableEntity.h"

#include <algorithm>
#include <sstream>
#include <utility>
#include <vector>

namespace {

// FNV-1a, 32 bits for items and 64 for the sum.
struct SItemHash
{
    std::uint32_t value = 2166136261u;

    void Bytes(const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            value ^= bytes[i];
            value *= 16777619u;
        }
    }
    template <class T>
    void Value(const T& v)
    {
        Bytes(&v, sizeof v);
    }
    void Text(const std::string& text)
    {
        Value(std::uint32_t(text.size()));
        Bytes(text.data(), text.size());
    }
    void Vector(const CVector3& v)
    {
        Value(v.x);
        Value(v.y);
        Value(v.z);
    }
};

std::uint32_t HashObject(CObject& object)
{
    SItemHash hash;
    hash.Text(object.GetKindName());
    hash.Vector(object.GetPosition());
    const CQuaternion rotation = object.GetRotation();
    hash.Value(rotation.w);
    hash.Value(rotation.x);
    hash.Value(rotation.y);
    hash.Value(rotation.z);
    hash.Vector(object.GetLinearVelocity());
    if (const auto* character = dynamic_cast<const CNPC*>(&object))
        hash.Value(character->GetHealth());
    return hash.value;
}

std::uint32_t HashEntity(const CScriptableEntity& entity)
{
    SItemHash hash;
    hash.Text("entity");
    entity.VisitProperties([&](const std::string& name, const CScriptableEntityProperty& property) {
        hash.Text(name);
        hash.Value(property.type);
        switch (property.type) {
        case PROPERTY_BOOLEAN:
            hash.Value(property.boolValue);
            break;
        case PROPERTY_NUMBER:
            hash.Value(property.numberValue);
            break;
        case PROPERTY_STRING:
            hash.Text(property.stringValue);
            break;
        case PROPERTY_HANDLE:
            // Slots are handed out again as the collector frees entities, at times that follow the
            // script's memory rather than its play: what the handle names counts, not its number.
            hash.Value(property.handleKind);
            hash.Value(CHandleRegistry::Get().GetKind(property.handleValue));
            break;
        default:
            break;
        }
    });
    return hash.value;
}

} // namespace

SWorldCheck CheckWorld()
{
    SWorldCheck check;
    const auto& objects = CPhysicsSpace::Get().GetObjects();
    const CEntityStore& store = CEntityStore::Get();
    check.items.reserve(objects.size() + store.GetCount());
    for (CObject* object : objects)
        check.items.push_back(HashObject(*object));
    for (std::size_t i = 0; i < store.GetCount(); ++i)
        check.items.push_back(HashEntity(store.GetAt(i)));
    // The store's order changes as the collector frees entities; their values in order do not.
    std::sort(check.items.begin() + std::ptrdiff_t(objects.size()), check.items.end());
    std::uint64_t sum = 14695981039346656037ull;
    const auto mix = [&](std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            sum ^= (value >> (8 * i)) & 0xFF;
            sum *= 1099511628211ull;
        }
    };
    mix(std::uint32_t(objects.size()));
    mix(std::uint32_t(store.GetCount()));
    for (const std::uint32_t item : check.items)
        mix(item);
    check.sum = sum;
    return check;
}

std::string DescribeWorldItem(std::size_t index)
{
    const auto& objects = CPhysicsSpace::Get().GetObjects();
    std::ostringstream text;
    if (index < objects.size()) {
        auto it = objects.begin();
        std::advance(it, index);
        CObject& object = **it;
        const CVector3 at = object.GetPosition();
        text << "object " << index + 1 << " (" << object.GetKindName() << " at " << at.x << ", " << at.y << ", " << at.z
             << ")";
        return text.str();
    }
    // Entities are checked in the order of their hashes: find the one at that place.
    const std::size_t place = index - objects.size();
    const CEntityStore& store = CEntityStore::Get();
    if (place >= store.GetCount())
        return "nothing";
    std::vector<std::pair<std::uint32_t, std::size_t>> ordered;
    for (std::size_t i = 0; i < store.GetCount(); ++i)
        ordered.emplace_back(HashEntity(store.GetAt(i)), i);
    std::sort(ordered.begin(), ordered.end());
    text << "an entity (properties";
    bool any = false;
    store.GetAt(ordered[place].second).VisitProperties([&](const std::string& name, const CScriptableEntityProperty&) {
        text << (any ? ", " : " ") << name;
        any = true;
    });
    text << (any ? ")" : " none)");
    return text.str();
}
