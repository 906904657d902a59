#pragma once

#include <cstddef>
#include <map>
#include <string>

class CResource;

// Resources keyed by exact, case-sensitive name. The manager owns every
// resource registered with it and deletes them when it is destroyed.
class CResourceManager
{
public:
    CResourceManager() = default;
    // Deletes every registered resource, in name order.
    virtual ~CResourceManager();
    CResourceManager(const CResourceManager&) = delete;
    CResourceManager& operator=(const CResourceManager&) = delete;

    // The resource registered under name, or null; owned by this manager.
    CResource* FindResource(const std::string& name) const;
    // Deletes every resource keep does not keep (it is loaded again on its next use); how many.
    // Whoever held one of them must have let go of it.
    int FreeResources(bool (*keep)(const CResource& resource));
    // The number of resources registered.
    std::size_t GetResourceCount() const { return m_resources.size(); }
    // Takes ownership of resource under name and names it; 0, or -1 when the name is taken
    // (the resource is then not adopted and the caller still owns it).
    int AddResource(CResource* resource, const std::string& name);

protected:
    std::map<std::string, CResource*> m_resources;
};
