#pragma once

#include "script/Handle.h"
#include "script/ScriptSystem.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <utility>

class CScriptableEntity;

// Base of everything a scriptable entity can be attached to (objects and
// resources). Holds the attached entity without owning it, but keeps it alive.
class CScriptableEntityTarget
{
public:
    CScriptableEntityTarget() = default;
    // Every script handle of this target reads null from now on; the entity is let go (and freed
    // when nothing else reaches it).
    virtual ~CScriptableEntityTarget();
    CScriptableEntityTarget(const CScriptableEntityTarget&) = delete;
    CScriptableEntityTarget& operator=(const CScriptableEntityTarget&) = delete;

    // The attached entity, or null; it lives at least as long as it stays attached.
    CScriptableEntity* GetEntity() const { return m_entity; }
    // Attaches entity (null detaches), letting go of the one attached before; with link, the entity
    // also names this target. Returns 0.
    int SetEntity(CScriptableEntity* entity, bool link);
    // What scripts call this kind of target ("character", "prop", "material"...); a static text.
    virtual const char* GetKindName() const { return "resource"; }

private:
    CScriptableEntity* m_entity = nullptr;
};

// Property type codes, as scripts name them in CreateScriptableEntityProperty.
enum EPropertyType
{
    PROPERTY_BOOLEAN = 0,
    PROPERTY_NUMBER = 1,
    PROPERTY_STRING = 2,
    PROPERTY_HANDLE = 3, // "handle" or "pointer"
    PROPERTY_NONE = 4,   // no property of that name
};

// The events the engine raises, by the names scripts bind them to; every FireEvent uses one.
inline constexpr const char* kEventThink = "OnThink";
inline constexpr const char* kEventFire = "OnFire";
inline constexpr const char* kEventDetonate = "OnDetonate";
inline constexpr const char* kRaisedEvents[] = {kEventThink, kEventFire, kEventDetonate};

// What an event is bound to: a global function looked up by name at each call, or a function kept
// for the entity (then function is its description, "<startup.lua:12>").
struct SEventBinding
{
    std::string function;
    SScriptRef kept;
    std::string role; // how tracebacks name it: "\"OnFire\" event function"
    SScriptRef name;  // a global's name as a script string, kept from the first call on
};

// One typed property. A handle property holds a weak handle: it reads null once
// its object is gone.
struct CScriptableEntityProperty
{
    int type = PROPERTY_NONE;
    bool boolValue = false;
    float numberValue = 0.0f;
    std::string stringValue;
    SHandle handleValue;
    EHandleKind handleKind = EHandleKind::None;
};

// The script side of an engine object: named typed properties and event
// bindings. Made only by Create and owned by the entity store, which frees an
// entity once nothing reaches it any more (see CEntityStore).
class CScriptableEntity
{
public:
    // A new entity, owned by the entity store. It is kept until something that reached it (a
    // handle block, a target, a handle property, an event) lets go, and from then on while
    // something reaches it.
    static CScriptableEntity* Create();
    // The entities alive now.
    static std::size_t GetLiveCount();
    // Lets go of every entity its handle properties name, and of the functions its events keep.
    virtual ~CScriptableEntity();
    CScriptableEntity(const CScriptableEntity&) = delete;
    CScriptableEntity& operator=(const CScriptableEntity&) = delete;

    // Names target (null clears it); with link, the target also gets this entity. Returns 0.
    int SetTarget(CScriptableEntityTarget* target, bool link);
    // The attached target, or null when there is none or it has been destroyed.
    CScriptableEntityTarget* GetTarget() const;

    // Adds a property at its type's zero value; 0, or -1 when the name exists (nothing changes).
    int CreateProperty(const std::string& name, int type);
    // The property's type code, PROPERTY_NONE when absent.
    int GetPropertyType(const std::string& name) const;

    // The value when the property exists with that type; otherwise false, 0, "" or the null handle.
    bool GetBoolProperty(const std::string& name) const;
    float GetNumberProperty(const std::string& name) const;
    std::string GetStringProperty(const std::string& name) const;
    SHandle GetHandleProperty(const std::string& name, EHandleKind* kind = nullptr) const;

    // Stores the value; a missing name is created with this type. A property of another type
    // keeps its type and its value. An entity a handle property names is kept while it does. Returns 0.
    int SetBoolProperty(const std::string& name, bool value);
    int SetNumberProperty(const std::string& name, float value);
    int SetStringProperty(const std::string& name, const std::string& value);
    int SetHandleProperty(const std::string& name, EHandleKind kind, SHandle value);

    // Binds event to a global script function; an event keeps its first binding. Returns 0.
    int SetEventFunction(const std::string& event, const std::string& function);
    // Binds event to a kept function (description names it in warnings), which the entity owns from
    // now on; an event keeps its first binding, and a function not bound is released. Returns 0.
    int SetEventFunction(const std::string& event, SScriptRef function, const std::string& description);
    // The name (or description) of the function bound to event, or null.
    const std::string* GetEventFunction(const std::string& event) const;
    // Calls visit(name, property) for each property, in name order.
    template <class F>
    void VisitProperties(F visit) const
    {
        for (const auto& [name, property] : m_properties)
            visit(name, property);
    }

    // Whether the engine ever raises event.
    static bool IsRaisedEvent(std::string_view event);
    // Calls the bound function with this entity's handle; a failure is logged, nothing else. The
    // entity stays alive until the function has returned, even if the function let go of it.
    void FireEvent(std::string_view event);

private:
    friend class CEntityStore;
    friend class CScriptableEntityTarget;

    CScriptableEntity() = default;
    // Something that reached this entity let go; the store decides whether anything still does.
    void LoseHolder();
    void LoseName();
    // True while a handle block, a target, a running event, or (while new) its maker keeps it.
    bool IsRooted() const;
    // True while it is rooted or a handle property of a live entity names it.
    bool IsReached() const { return IsRooted() || m_namedBy > 0; }
    // The live entity property names, or null.
    static CScriptableEntity* NamedEntity(const CScriptableEntityProperty& property);
    // Calls visit(entity) for each live entity a handle property names.
    template <class F>
    void ForEachNamed(F visit) const
    {
        for (const auto& [name, property] : m_properties)
            if (CScriptableEntity* named = NamedEntity(property))
                visit(named);
    }
    // The property of that name and type, created with that type when absent; null for another type.
    CScriptableEntityProperty* PropertyForSet(const std::string& name, int type);
    const CScriptableEntityProperty* FindProperty(const std::string& name, int type) const;

    std::map<std::string, CScriptableEntityProperty> m_properties;
    // The binding of an event name, or null; it stays where it is while the entity lives.
    const SEventBinding* FindBinding(std::string_view event) const;
    SEventBinding* FindBinding(std::string_view event);

    // The bindings in the order they were made. An entity binds few events, and a walk along
    // them compares each name's length before its bytes, where a map compared whole names at
    // every level; a deque keeps every binding in place as more are added.
    std::deque<std::pair<const std::string, SEventBinding>> m_events;
    SHandle m_target;

    // What reaches it, and the store's bookkeeping.
    SHandle m_handle;
    std::uint32_t m_holders = 0; // live targets attached to it
    std::uint32_t m_namedBy = 0; // handle properties of live entities naming it
    std::uint32_t m_eventsRunning = 0;
    bool m_new = true; // nothing has let go of it yet
    bool m_queued = false;
    bool m_marked = false;
    std::size_t m_storeIndex = 0;
};
