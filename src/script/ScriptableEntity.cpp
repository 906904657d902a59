#include "script/ScriptableEntity.h"

#include "core/Log.h"
#include "script/ScriptSystem.h"

#include <memory>
#include <vector>

CScriptableEntityTarget::~CScriptableEntityTarget()
{
    CHandleRegistry::Get().Release(this);
}

int CScriptableEntityTarget::SetEntity(CScriptableEntity* entity, bool link)
{
    if (link && entity)
        entity->SetTarget(this, false);
    m_entity = entity;
    return 0;
}

CScriptableEntity* CScriptableEntity::Create()
{
    static std::vector<std::unique_ptr<CScriptableEntity>> store;
    store.emplace_back(new CScriptableEntity);
    return store.back().get();
}

CScriptableEntity::~CScriptableEntity()
{
    CHandleRegistry::Get().Release(this);
}

int CScriptableEntity::SetTarget(CScriptableEntityTarget* target, bool link)
{
    if (link && target)
        target->SetEntity(this, false);
    m_target = CHandleRegistry::Get().Acquire(EHandleKind::Target, target);
    return 0;
}

CScriptableEntityTarget* CScriptableEntity::GetTarget() const
{
    return static_cast<CScriptableEntityTarget*>(CHandleRegistry::Get().Resolve(m_target, EHandleKind::Target));
}

int CScriptableEntity::CreateProperty(const std::string& name, int type)
{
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
        property->handleValue = value;
        property->handleKind = value.IsNull() ? EHandleKind::None : kind;
    }
    return 0;
}

int CScriptableEntity::SetEventFunction(const std::string& event, const std::string& function)
{
    m_events.emplace(event, function);
    return 0;
}

const std::string* CScriptableEntity::GetEventFunction(const std::string& event) const
{
    const auto found = m_events.find(event);
    return found == m_events.end() ? nullptr : &found->second;
}

void CScriptableEntity::FireEvent(const std::string& event)
{
    const std::string* function = GetEventFunction(event);
    if (!function)
        return;
    if (CScriptSystem::Get().CallFunction(function->c_str(), this) != 0)
        CLog::Get().Warning("Unable to run script function " + *function);
}
