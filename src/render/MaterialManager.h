#pragma once

#include "render/ResourceManager.h"

#include <string>

// Materials and fonts by file name: each file is loaded once and shared.
class CMaterialManager : public CResourceManager
{
public:
    // The process-wide manager; its resources live until process exit.
    static CMaterialManager& Get();

    // Registers the LoadMaterial script function; 0.
    int Init();
    // The material (a CFont for ".ozf" names) registered under fileName, loading it first when
    // needed; owned by the manager, or null when it cannot be loaded (logged).
    CResource* LoadMaterial(const std::string& fileName);

private:
    CMaterialManager() = default;
};
