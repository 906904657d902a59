/*
 * Loads models on first request and hands out the same object afterwards, to C++ callers directly
 * and to scripts through a registered function. Both routes end in LoadModel, which searches the
 * inherited resource table before reading a file. Failed loads are logged but not registered, so
 * the next request tries again.
 */
#include "model/ModelManager.h"

#include "core/Log.h"
#include "model/Model.h"
#include "model/Model_MD3.h"
#include "script/ScriptSystem.h"
#include "vfs/FileSystem.h"

#include <exception>
#include <iostream>
#include <memory>

namespace {

using S = CScriptSystem;

int ScriptLoadModel(lua_State* L)
{
    S::CheckArgCount(L, 1);
    std::cout << "Loading model!" << '\n';
    std::size_t length = 0;
    const char* name = S::GetString(L, -1, &length);
    CModel* model = name ? CModelManager::Get().LoadModel(std::string(name, length)) : nullptr;
    S::PushBoolean(L, model != nullptr);
    return 1;
}

} // namespace

CModelManager& CModelManager::Get()
{
    static CModelManager manager;
    return manager;
}

int CModelManager::Init()
{
    CScriptSystem::Get().RegisterFunction("LoadModel", ScriptLoadModel);
    return 0;
}

CModel* CModelManager::LoadModel(const std::string& fileName)
{
    // A resource of another type under this name gives null here, without a load or a log line.
    if (CResource* found = FindResource(fileName))
        return dynamic_cast<CModel*>(found);
    CLog& log = CLog::Get();
    log.Message("Loading model " + fileName, 1);
    try {
        std::unique_ptr<CModel> model;
        if (CFileSystem::GetFileType(fileName) == FILETYPE_OZ3)
            model = std::make_unique<CModel_MD3>();
        else
            model = std::make_unique<CModel>();
        if (model->Load(fileName) != 0) {
            log.IndentWarning(-1, "Unable to load model!");
            return nullptr;
        }
        // Kept because release() empties the unique_ptr; on the failure paths that pointer still
        // owns the model and deletes it.
        CModel* loaded = model.get();
        AddResource(model.release(), fileName);
        log.IndentMessage(-1, "Model successfully loaded");
        return loaded;
    } catch (const std::exception&) {
        log.IndentError(-1, "Unable to load model!");
        return nullptr;
    }
}
