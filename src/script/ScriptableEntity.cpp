/*
 * Keeps scriptable entities alive while something needs them, and holds the typed properties and
 * event bindings scripts give them. An entity is owned by the entity store; targets count as
 * holders, handle properties count as names, and each loss of either makes the store reconsider
 * the entity. Entity and target refer to each other differently: the target has a counted pointer,
 * the entity only a handle that goes null with the target. Firing an event looks its binding up by
 * name and calls the script function with the entity's own handle as the one argument.
 */
#include "script/ScriptableEntity.h"

#include "script/EntityStore.h"
#include "script/ScriptSystem.h"

#include <memory>
#include <utility>

namespace {

// For an event named hit this gives "hit" event function, quotes included. It is built once when
// the event is bound and stored in the binding, so firing the event builds no string.
std::string EventRole(const std::string& event)
{
    return "\"" + event + "\" event function";
}

} // namespace

CScriptableEntityTarget::~CScriptableEntityTarget()
{
    // The handle goes first, so by the time the entity loses its holder, its GetTarget already
    // answers null instead of a target being destroyed.
    CHandleRegistry::Get().Release(this);
    if (m_entity)
        m_entity->LoseHolder();
}

// Makes entity, which may be null, the one this target holds. With link set the entity is pointed
// back here too; that inner call passes false, which ends the mutual calls after one step.
// Attaching the same entity again takes its holder count from 1 to 2 and back to 1, never through
// 0.
int CScriptableEntityTarget::SetEntity(CScriptableEntity* entity, bool link)
{
    if (link && entity)
        entity->SetTarget(this, false);
    CScriptableEntity* previous = m_entity;
    m_entity = entity;
    // Taken before the previous one is let go: attaching the same entity again must not free it.
    if (entity)
        ++entity->m_holders;
    if (previous)
        previous->LoseHolder();
    return 0;
}

CScriptableEntity* CScriptableEntity::Create()
{
    // The store takes ownership; the pointer returned is borrowed, and must not be deleted by the
    // caller.
    CScriptableEntity* entity = CEntityStore::Get().Add(std::unique_ptr<CScriptableEntity>(new CScriptableEntity));
    entity->m_handle = CHandleRegistry::Get().Acquire(EHandleKind::Entity, entity);
    return entity;
}

std::size_t CScriptableEntity::GetLiveCount()
{
    return CEntityStore::Get().GetCount();
}

CScriptableEntity::~CScriptableEntity()
{
    // Released first, so that a property naming this entity itself names nothing any more.
    CHandleRegistry::Get().Release(this);
    // Each entity still named by a property here loses one name, matching the count
    // SetHandleProperty added.
    ForEachNamed([](CScriptableEntity* named) { named->LoseName(); });
    for (auto& [event, binding] : m_events) {
        // Both references live in the interpreter's registry and would stay there otherwise.
        // Release does nothing for one that was never set, such as the kept function of an event
        // bound by name.
        CScriptSystem::Get().Release(binding.kept);
        CScriptSystem::Get().Release(binding.name);
    }
}

// The count drops before the store looks, so that IsRooted sees the new value. The store may free
// the entity in response, so callers don't touch it afterwards.
void CScriptableEntity::LoseHolder()
{
    --m_holders;
    CEntityStore::Get().Reconsider(this);
}

void CScriptableEntity::LoseName()
{
    --m_namedBy;
    CEntityStore::Get().Reconsider(this);
}

// Reasons to live that don't depend on other entities' properties. Being named by a property is
// left out on purpose of the test: two entities that only name each other are both unrooted,
// though each has a name count of 1.
bool CScriptableEntity::IsRooted() const
{
    return m_new || m_holders > 0 || m_eventsRunning > 0 || CHandleRegistry::Get().GetScriptRefs(m_handle) > 0;
}

// Null for a property of another type, a handle of another kind, or an entity already gone.
CScriptableEntity* CScriptableEntity::NamedEntity(const CScriptableEntityProperty& property)
{
    if (property.type != PROPERTY_HANDLE || property.handleKind != EHandleKind::Entity)
        return nullptr;
    return static_cast<CScriptableEntity*>(CHandleRegistry::Get().Resolve(property.handleValue, EHandleKind::Entity));
}

int CScriptableEntity::SetTarget(CScriptableEntityTarget* target, bool link)
{
    if (link && target)
        target->SetEntity(this, false);
    // Stored as a handle, not a pointer, so the entity neither owns the target nor dangles when it
    // is destroyed.
    m_target = CHandleRegistry::Get().Acquire(EHandleKind::Target, target);
    return 0;
}

CScriptableEntityTarget* CScriptableEntity::GetTarget() const
{
    return static_cast<CScriptableEntityTarget*>(CHandleRegistry::Get().Resolve(m_target, EHandleKind::Target));
}

int CScriptableEntity::CreateProperty(const std::string& name, int type)
{
    // The range test relies on PROPERTY_BOOLEAN and PROPERTY_HANDLE being the lowest and highest
    // creatable types. An existing name is refused even when the type is the same.
    if (type < PROPERTY_BOOLEAN || type > PROPERTY_HANDLE || m_properties.count(name))
        return -1;
    m_properties[name].type = type;
    return 0;
}

int CScriptableEntity::GetPropertyType(const std::string& name) const
{
    const auto found = m_properties.find(name);
    return found == m_properties.end() ? PROPERTY_NONE : found->second.type;
}

const CScriptableEntityProperty* CScriptableEntity::FindProperty(const std::string& name, int type) const
{
    const auto found = m_properties.find(name);
    if (found == m_properties.end() || found->second.type != type)
        return nullptr;
    return &found->second;
}

// A first set creates the property and fixes its type. After a number is set under a new name,
// setting a string under it gets null here, so the setter changes nothing and still returns 0.
CScriptableEntityProperty* CScriptableEntity::PropertyForSet(const std::string& name, int type)
{
    CScriptableEntityProperty& property = m_properties[name];
    if (property.type == PROPERTY_NONE)
        property.type = type;
    return property.type == type ? &property : nullptr;
}

bool CScriptableEntity::GetBoolProperty(const std::string& name) const
{
    const auto* property = FindProperty(name, PROPERTY_BOOLEAN);
    return property && property->boolValue;
}

float CScriptableEntity::GetNumberProperty(const std::string& name) const
{
    const auto* property = FindProperty(name, PROPERTY_NUMBER);
    return property ? property->numberValue : 0.0f;
}

std::string CScriptableEntity::GetStringProperty(const std::string& name) const
{
    const auto* property = FindProperty(name, PROPERTY_STRING);
    return property ? property->stringValue : std::string();
}

// The handle is returned as stored, without checking that its object still lives; a missing
// property gives the null handle and kind None.
SHandle CScriptableEntity::GetHandleProperty(const std::string& name, EHandleKind* kind) const
{
    const auto* property = FindProperty(name, PROPERTY_HANDLE);
    if (kind)
        *kind = property ? property->handleKind : EHandleKind::None;
    return property ? property->handleValue : SHandle{};
}

int CScriptableEntity::SetBoolProperty(const std::string& name, bool value)
{
    if (auto* property = PropertyForSet(name, PROPERTY_BOOLEAN))
        property->boolValue = value;
    return 0;
}

int CScriptableEntity::SetNumberProperty(const std::string& name, float value)
{
    if (auto* property = PropertyForSet(name, PROPERTY_NUMBER))
        property->numberValue = value;
    return 0;
}

int CScriptableEntity::SetStringProperty(const std::string& name, const std::string& value)
{
    if (auto* property = PropertyForSet(name, PROPERTY_STRING))
        property->stringValue = value;
    return 0;
}

int CScriptableEntity::SetHandleProperty(const std::string& name, EHandleKind kind, SHandle value)
{
    if (auto* property = PropertyForSet(name, PROPERTY_HANDLE)) {
        // Must be resolved before the handle is overwritten, or the old entity's name count could
        // never be given back.
        CScriptableEntity* before = NamedEntity(*property);
        property->handleValue = value;
        property->handleKind = value.IsNull() ? EHandleKind::None : kind;
        // Taken before the old name is let go: naming the same entity again must not free it.
        if (CScriptableEntity* after = NamedEntity(*property))
            ++after->m_namedBy;
        if (before)
            before->LoseName();
    }
    return 0;
}

// The first binding of an event wins: a later one is ignored, and the answer is 0 either way.
int CScriptableEntity::SetEventFunction(const std::string& event, const std::string& function)
{
    if (FindBinding(event) == nullptr)
        m_events.emplace_back(event, SEventBinding{function, {}, EventRole(event), {}});
    return 0;
}

// Takes over the caller's reference in both cases: a new binding keeps it until the entity is
// destroyed, and an already bound event gives it back at once.
int CScriptableEntity::SetEventFunction(const std::string& event, SScriptRef function, const std::string& description)
{
    if (FindBinding(event) == nullptr)
        m_events.emplace_back(event, SEventBinding{description, function, EventRole(event), {}});
    else
        CScriptSystem::Get().Release(function);
    return 0;
}

// For a kept function this is its description, not a name that can be called. The pointer is into
// the binding, so it must not outlive the entity.
const std::string* CScriptableEntity::GetEventFunction(const std::string& event) const
{
    const SEventBinding* found = FindBinding(event);
    return found == nullptr ? nullptr : &found->function;
}

bool CScriptableEntity::IsRaisedEvent(std::string_view event)
{
    for (const char* raised : kRaisedEvents)
        if (event == raised)
            return true;
    return false;
}

// Kept in FireEvent's code: a call of its own was a tenth of an event's time.
[[gnu::always_inline]] inline const SEventBinding* CScriptableEntity::FindBinding(std::string_view event) const
{
    for (const auto& [name, binding] : m_events)
        if (name == event)
            return &binding;
    return nullptr;
}

[[gnu::always_inline]] inline SEventBinding* CScriptableEntity::FindBinding(std::string_view event)
{
    // Casting const away is allowed because this overload runs only on a non-const entity.
    return const_cast<SEventBinding*>(std::as_const(*this).FindBinding(event));
}

// Does nothing for an unbound event. The running count is raised around the call because the
// script may drop the last other reference to this entity, and the binding is still in use until
// the call returns.
void CScriptableEntity::FireEvent(std::string_view event)
{
    SEventBinding* const found = FindBinding(event);
    if (found == nullptr)
        return;
    // Bindings stay in place while the entity lives, whatever the event function binds meanwhile.
    SEventBinding& binding = *found;
    // The value scripts already hold for this entity, if they hold one: no new block.
    const SScriptArgument argument = SScriptArgument::Handle(m_handle);
    // Only a sweep frees an entity whose last reference went while its event ran: the caller
    // still holds it when the event returns.
    ++m_eventsRunning;
    CScriptSystem& script = CScriptSystem::Get();
    // A kept function is called through its reference. One bound by name is looked up as a global
    // at each firing, so redefining the global takes effect, while binding.name keeps only the
    // name's script string between calls.
    if (binding.kept.IsSet())
        script.CallFunction(binding.kept, binding.function, {&argument, 1}, binding.role);
    else
        script.CallFunction(binding.function.c_str(), binding.name, {&argument, 1}, binding.role);
    --m_eventsRunning;
}
