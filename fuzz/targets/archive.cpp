// "pk3" (zip) archives in the data folder: mounted on the search path when the file system
// starts, then every file in them opened and read as a loader would.
//
// Input: the bytes of "data/game.pk3".
//
// Checked: a file's length is what reading it whole gives, line reads never run past it, and no
// such file can be mapped.

#include "FuzzSupport.h"

#include "vfs/File.h"
#include "vfs/FileSystem.h"

#include <physfs.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

namespace {

std::string s_app;
// Entries past these are not looked at: a few are enough, and a small archive can list millions.
constexpr int kMaxEntries = 256;
constexpr int kMaxDepth = 8;
// Deflated entries can unpack to far more than the archive: larger ones are only measured.
constexpr int kMaxRead = 1 << 22;

void ReadEntry(const std::string& name)
{
    std::unique_ptr<CFile> file = CFileSystem::Get().OpenUnique(name);
    if (!file)
        return;
    const int length = file->GetLength();
    FUZZ_CHECK(length >= 0, name + ": a negative length");
    // A plain file of the same name (in the working folder or data/) is found first, and maps.
    std::error_code error;
    const bool plain = std::filesystem::exists(name, error) || std::filesystem::exists("data/" + name, error) ||
                       std::filesystem::exists("data/data/" + name, error);
    if (!plain)
        FUZZ_CHECK(file->Map() == nullptr, name + ": a file on the search path was mapped");
    if (length > kMaxRead)
        return;
    std::string whole;
    if (file->ReadAll(whole) != 0)
        return; // a damaged entry may fail to unpack
    FUZZ_CHECK(whole.size() == std::size_t(length), name + ": reading it whole gave another length");
    file->Rewind();
    // Only the amounts are compared, not the bytes: PhysicsFS hands out bytes it never wrote for a
    // damaged deflated entry (valgrind: uninitialised heap memory from its own buffers) while
    // reporting them read, and it may meet the damage at another point when read a byte at a
    // time, so whole and line reads of such an entry differ in content and may differ in length.
    std::size_t lineBytes = 0;
    std::string line;
    while (file->ReadLine(line) >= 0) {
        lineBytes += line.size();
        // The byte after a carriage return is dropped.
        if (!line.empty() && line.back() == '\r' && lineBytes < whole.size())
            ++lineBytes;
        FUZZ_CHECK(lineBytes <= whole.size(), name + ": line reads ran past the end");
    }
}

// Whether path comes from the fuzzed archive: the search path also holds the program's folder.
bool FromArchive(const std::string& path)
{
    const char* real = PHYSFS_getRealDir(path.c_str());
    const std::string_view dir = real ? real : "";
    const std::string_view archive = "game.pk3";
    return dir.size() >= archive.size() && dir.substr(dir.size() - archive.size()) == archive;
}

void Walk(const std::string& folder, int depth, int& budget)
{
    char** names = PHYSFS_enumerateFiles(folder.c_str());
    if (names == nullptr)
        return;
    for (char** n = names; *n != nullptr && budget > 0; ++n) {
        const std::string path = folder.empty() ? *n : folder + "/" + *n;
        --budget;
        PHYSFS_Stat info;
        if (!FromArchive(path) || !PHYSFS_stat(path.c_str(), &info))
            continue;
        if (info.filetype == PHYSFS_FILETYPE_DIRECTORY) {
            if (depth < kMaxDepth)
                Walk(path, depth + 1, budget);
        } else if (info.filetype == PHYSFS_FILETYPE_REGULAR) {
            ReadEntry(path);
        }
    }
    PHYSFS_freeList(names);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::Start(argc, argv, fuzz::EStart::Files);
    s_app = std::filesystem::read_symlink("/proc/self/exe").string();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CFileSystem& files = CFileSystem::Get();
    files.Shutdown();
    fuzz::WriteFile("data/game.pk3", {reinterpret_cast<const char*>(data), size});
    FUZZ_CHECK(files.Init(s_app.c_str()) == 0, "the file system did not start");
    int budget = kMaxEntries;
    Walk("", 0, budget);
    return 0;
}
