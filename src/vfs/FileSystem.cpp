/*
 * Builds the PhysicsFS search path and opens files by name. Init appends its mounts, and PhysicsFS
 * searches in order, so an earlier mount hides same-named files in a later one: data/ first, then
 * its entries by name, then the shared folder. Open and Exists leave the lookup itself to the
 * CFile constructor and turn its exception into null or false. Remount repeats Init from the
 * remembered program path.
 */
#include "vfs/FileSystem.h"

#include "core/Log.h"
#include "vfs/File.h"

#include <physfs.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

std::string LastPhysfsError()
{
    // Fetching the code also clears it in PhysicsFS, so this works once per failure and must
    // follow the failed call directly. An unknown code gives null, which std::string cannot be
    // built from.
    const char* text = PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode());
    return text ? text : "";
}

std::string UpperExtension(const std::string& name)
{
    // The first dot counts: "maps.v2.pk3" gives "V2.PK3". Without a dot, npos + 1 wraps to 0 and
    // the whole name comes back, so callers check for a dot beforehand.
    const std::size_t dot = name.find('.');
    std::string ext = name.substr(dot + 1);
    for (char& c : ext)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext;
}

// Judged by the last extension, unlike file types: "maps.v2.pk3" is an archive.
bool LooksLikeArchive(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    // Cutting at the last dot leaves ".pk3", in which the first dot is also the last.
    const std::string ext = UpperExtension(name.substr(dot));
    return ext == "PK3" || ext == "ZIP";
}

// The entries directly inside the working directory's data/, sorted by name so
// that the mount order does not depend on the directory's storage order.
std::vector<std::string> ListDataEntries()
{
    std::vector<std::string> names;
    std::error_code error;
    // The error_code overloads keep a missing data/ from throwing; the list is then empty.
    for (std::filesystem::directory_iterator it("data", error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

CFileSystem& CFileSystem::Get()
{
    static CFileSystem fileSystem;
    return fileSystem;
}

int CFileSystem::Init(const char* appPath)
{
    // Null and an empty path are kept apart so that Remount can pass on exactly what Init was
    // given.
    m_hasAppPath = appPath != nullptr;
    m_appPath = appPath != nullptr ? appPath : "";
    if (!PHYSFS_init(appPath)) {
        CLog::Get().Error("Unable to initialize Physfs! " + LastPhysfsError());
        return -1;
    }
    if (!PHYSFS_setSaneConfig("orvendale", "velmar", "pk3", 0, 1)) {
        CLog::Get().Error("Unable to set sane PhysFS config! " + LastPhysfsError());
        return -1;
    }
    PHYSFS_mount("data/", nullptr, 1);

    for (const std::string& entry : ListDataEntries()) {
        // Every entry is tried, loose files too. Those cannot be mounted, which is normal, so only
        // a failure on an archive's name is worth a warning.
        const std::string path = "data/" + entry;
        if (PHYSFS_mount(path.c_str(), nullptr, 1))
            CLog::Get().Info("Added " + path + " to search path");
        else if (LooksLikeArchive(entry))
            CLog::Get().Warning("Unable to add " + path + " to search path: " + LastPhysfsError());
    }
    // Last of all, so that a game's own files always win over the engine's.
    const char* base = PHYSFS_getBaseDir();
    const std::string shared = FindInstalledShareFolder(base ? base : "");
    if (!shared.empty() && PHYSFS_mount(shared.c_str(), nullptr, 1))
        CLog::Get().Info("Added " + shared + " to search path");
    return 0;
}

std::string CFileSystem::FindInstalledShareFolder(const std::string& programFolder)
{
    // An empty folder would make the path below relative to the working directory.
    if (programFolder.empty())
        return {};
    std::error_code error;
    // For "/usr/bin" this gives "/usr/share/velmar". weakly_canonical accepts a path that does not
    // exist, hence the directory check after it.
    const std::filesystem::path folder =
        std::filesystem::weakly_canonical(std::filesystem::path(programFolder) / ".." / "share" / "velmar", error);
    if (error || !std::filesystem::is_directory(folder, error))
        return {};
    return folder.string();
}

int CFileSystem::Shutdown()
{
    // PHYSFS_deinit invalidates open handles, so a CFile reading from the search path must be
    // closed before Shutdown or Remount.
    if (PHYSFS_isInit())
        PHYSFS_deinit();
    return 0;
}

int CFileSystem::Remount()
{
    Shutdown();
    // Init assigns m_appPath and goes on using its argument, so it is given a copy rather than a
    // pointer into that member.
    const std::string appPath = m_appPath;
    return Init(m_hasAppPath ? appPath.c_str() : nullptr);
}

CFile* CFileSystem::Open(const std::string& name)
{
    try {
        return new CFile(name);
    } catch (const CFileOpenError&) {
    }
    // CFile has already tried the plain "data/" path; what this adds is mainly a search-path
    // lookup under "data/".
    try {
        return new CFile("data/" + name);
    } catch (const CFileOpenError&) {
    }
    CLog::Get().Warning("Unable to open " + name);
    return nullptr;
}

bool CFileSystem::Exists(const std::string& name)
{
    for (const std::string& candidate : {name, "data/" + name}) {
        try {
            // The file is really opened and closed again, so a directory counts as absent, just as
            // in Open.
            CFile file(candidate);
            return true;
        } catch (const CFileOpenError&) {
        }
    }
    return false;
}

int CFileSystem::Close(CFile* file)
{
    if (!file)
        return -1;
    delete file;
    return 0;
}

int CFileSystem::GetFileType(const std::string& name)
{
    // Without this check a file named just "png" would pass for an image.
    if (name.find('.') == std::string::npos)
        return FILETYPE_UNKNOWN;
    static const struct { const char* ext; int code; } kTypes[] = {
        {"OZF", FILETYPE_OZF}, {"BMP", FILETYPE_BMP}, {"JPG", FILETYPE_JPG}, {"JPEG", FILETYPE_JPG},
        {"TGA", FILETYPE_TGA}, {"PNG", FILETYPE_PNG}, {"MD3", FILETYPE_MD3}, {"OBJ", FILETYPE_OBJ},
        {"OZM", FILETYPE_OZM}, {"OZ3", FILETYPE_OZ3}, {"OGG", FILETYPE_OGG}, {"MP3", FILETYPE_MP3},
        {"WAV", FILETYPE_WAV},
    };
    const std::string ext = UpperExtension(name);
    // The whole text must match: "wall.png" is FILETYPE_PNG, but "wall.old.png" yields "OLD.PNG"
    // and is unknown.
    for (const auto& type : kTypes)
        if (ext == type.ext)
            return type.code;
    return FILETYPE_UNKNOWN;
}
