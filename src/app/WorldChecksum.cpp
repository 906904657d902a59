// Design notes.
//
// What counts. The items are what a game shows and plays with: the objects' kinds, poses,
// velocities and health, and the entities' properties (names, types, values; a handle property by
// its handle, which the handle registry hands out in the order the game asked). Values are hashed
// by their bits, so a replay matches only when it computed the very same numbers. The drawn
// picture, the sounds and the script's locals are not items: they follow from these, or cannot
// change the world without changing them.

#include "app/WorldChecksum.h"

#include "game/NPC.h"
#include "game/Object.h"
#include "physics/PhysicsSpace.h"
#include "script/EntityStore.h"
#include "script/ScriptableEntity.h"

#include <cstring>
#include <sstream>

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
            hash.Value(property.handleValue.slot);
            hash.Value(property.handleValue.generation);
            hash.Value(property.handleKind);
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
    const std::size_t entity = index - objects.size();
    const CEntityStore& store = CEntityStore::Get();
    if (entity >= store.GetCount())
        return "nothing";
    text << "entity " << entity + 1 << " (properties";
    bool any = false;
    store.GetAt(entity).VisitProperties([&](const std::string& name, const CScriptableEntityProperty&) {
        text << (any ? ", " : " ") << name;
        any = true;
    });
    text << (any ? ")" : " none)");
    return text.str();
}
