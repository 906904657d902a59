#include "render/ResourceManager.h"

#include "render/Resource.h"

CResourceManager::~CResourceManager()
{
    for (auto& [name, resource] : m_resources)
        delete resource;
    m_resources.clear();
}

CResource* CResourceManager::FindResource(const std::string& name) const
{
    const auto it = m_resources.find(name);
    return it == m_resources.end() ? nullptr : it->second;
}

int CResourceManager::AddResource(CResource* resource, const std::string& name)
{
    if (m_resources.count(name) != 0)
        return -1;
    m_resources[name] = resource;
    if (resource != nullptr)
        resource->m_name = name;
    return 0;
}
