#pragma once

#include "vfs/File.h"

#include <memory>
#include <string>


// File-type codes: the upper-cased text after the first "." of a name.
enum EFileType
{
    FILETYPE_UNKNOWN = 0,
    FILETYPE_OZF = 1,
    FILETYPE_BMP = 2,
    FILETYPE_TGA = 3,
    FILETYPE_PNG = 4,
    FILETYPE_JPG = 5,
    FILETYPE_MD3 = 6,
    FILETYPE_OBJ = 7,
    FILETYPE_OZM = 8,
    FILETYPE_OZ3 = 9,
    FILETYPE_OGG = 10,
    FILETYPE_MP3 = 11,
    FILETYPE_WAV = 12,
};

// Mounts the game data (the "data/" directory and every directory or "pk3"
// archive directly inside it, then the installed engine's shared files, such as the default
// font a game without one of its own draws with) and opens files by name.
class CFileSystem
{
public:
    // The process-wide file system; lives until process exit.
    static CFileSystem& Get();

    // Starts the virtual file system with the running program's path and mounts the data; 0, or -1 (logged).
    int Init(const char* appPath);
    // Unmounts everything; 0. Does nothing when not started.
    int Shutdown();
    // Unmounts everything and mounts the data again with the last Init's program path, so that
    // directories and archives added, changed or taken away since are seen as they are now; 0, or
    // -1 (logged) as Init.
    int Remount();

    // Opens name, else "data/" + name; a new file owned by the caller, or null with the
    // warning "Unable to open <name>".
    CFile* Open(const std::string& name);
    // The same, owned by the returned pointer.
    std::unique_ptr<CFile> OpenUnique(const std::string& name) { return std::unique_ptr<CFile>(Open(name)); }
    // Whether Open would find name (as name or "data/" + name), without a warning when not.
    bool Exists(const std::string& name);
    // The installed engine's shared folder (<prefix>/share/velmar beside <prefix>/bin, found from
    // the running program's folder) when it exists, else empty; searched after every game file.
    static std::string FindInstalledShareFolder(const std::string& programFolder);

    // Deletes file; 0, or -1 for null.
    int Close(CFile* file);

    // The file-type code of name's extension (EFileType).
    static int GetFileType(const std::string& name);

private:
    CFileSystem() = default;

    std::string m_appPath;
    bool m_hasAppPath = false;
};
