#pragma once

#include "render/ResourceManager.h"

#include <string>

class CModel;

// Models by file name: each definition (".ozm") or character file (".oz3") is
// loaded once and shared.
class CModelManager : public CResourceManager
{
public:
    // The process-wide manager; its models live until process exit.
    static CModelManager& Get();

    // Registers the LoadModel script function; 0.
    int Init();
    // The model registered under fileName, loading it first when needed (a CModel_MD3 for ".oz3"
    // names); owned by the manager, or null when it cannot be loaded (logged).
    CModel* LoadModel(const std::string& fileName);

private:
    CModelManager() = default;
};
