/*
 * Keeps a map from name to owned resource pointer; FreeResources thins it by a caller's predicate,
 * and the destructor deletes whatever is left.
 */
#include "render/ResourceManager.h"

#include "render/Resource.h"

CResourceManager::~CResourceManager()
{
    for (auto& [name, resource] : m_resources)
        delete resource;
    m_resources.clear();
}

int CResourceManager::FreeResources(bool (*keep)(const CResource& resource))
{
    int freed = 0;
    for (auto it = m_resources.begin(); it != m_resources.end();) {
        // A null entry never reaches keep: it is erased and counted as freed, deleting null being
        // harmless.
        if (it->second != nullptr && keep(*it->second)) {
            ++it;
            continue;
        }
        delete it->second;
        it = m_resources.erase(it);
        ++freed;
    }
    return freed;
}

CResource* CResourceManager::FindResource(const std::string& name) const
{
    const auto it = m_resources.find(name);
    return it == m_resources.end() ? nullptr : it->second;
}

int CResourceManager::AddResource(CResource* resource, const std::string& name)
{
    // Tested before anything changes, so a refused duplicate keeps its own name.
    if (m_resources.count(name) != 0)
        return -1;
    m_resources[name] = resource;
    if (resource != nullptr)
        resource->m_name = name;
    return 0;
}
