/*
 * Serves materials and fonts to C++ callers and scripts from one cache. A request returns the
 * resource already registered under the name, or else the file type picks the class whose
 * constructor loads the file. Scripts can ask only after Init has run, and learn just whether it
 * worked.
 */
#include "render/MaterialManager.h"

#include "core/Log.h"
#include "render/Font.h"
#include "render/Material.h"
#include "script/ScriptSystem.h"
#include "vfs/FileSystem.h"

#include <exception>

namespace {

using S = CScriptSystem;

int ScriptLoadMaterial(lua_State* L)
{
    S::CheckArgCount(L, 1);
    std::size_t length = 0;
    const char* name = S::GetString(L, -1, &length);
    CResource* material = name ? CMaterialManager::Get().LoadMaterial(std::string(name, length)) : nullptr;
    S::PushBoolean(L, material != nullptr);
    return 1;
}

} // namespace

CMaterialManager& CMaterialManager::Get()
{
    static CMaterialManager manager;
    return manager;
}

int CMaterialManager::Init()
{
    CScriptSystem::Get().RegisterFunction("LoadMaterial", ScriptLoadMaterial);
    return 0;
}

CResource* CMaterialManager::LoadMaterial(const std::string& fileName)
{
    if (CResource* found = FindResource(fileName))
        return found;
    CLog& log = CLog::Get();
    // The 1 here is paired with a -1 on both ways out, failure and success.
    log.Message("Loading material " + fileName, 1);
    const bool isFont = CFileSystem::GetFileType(fileName) == FILETYPE_OZF;
    CResource* resource = nullptr;
    try {
        if (isFont)
            resource = new CFont(fileName);
        else
            resource = new CMaterial(fileName);
    } catch (const std::exception&) {
        log.Warning(isFont ? "Unable to load font!" : "Unable to load material!", -1);
        // Nothing was registered, so the next request for this name tries the file again.
        return nullptr;
    }
    AddResource(resource, fileName);
    log.IndentMessage(-1, "Loaded material");
    return resource;
}
