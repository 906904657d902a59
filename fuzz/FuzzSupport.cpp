#include "FuzzSupport.h"

#include "app/Engine.h"
#include "render/Renderer.h"
#include "core/Log.h"
#include "vfs/FileSystem.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>
#include <unistd.h>

namespace fuzz {

namespace {

bool s_started = false;

std::string MakeWorkingFolder()
{
    std::error_code error;
    std::string base = std::filesystem::is_directory("/dev/shm", error) && access("/dev/shm", W_OK) == 0
                           ? "/dev/shm"
                           : std::filesystem::temp_directory_path().string();
    std::string pattern = base + "/velmar-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("velmar fuzz: cannot make a working folder");
        std::abort();
    }
    return pattern;
}

// The folder goes when the process ends normally (a crash leaves it for a look).
std::string s_folder;

void RemoveWorkingFolder()
{
    std::error_code error;
    if (!s_folder.empty())
        std::filesystem::remove_all(s_folder, error);
}

// libFuzzer flags whose value is a file or folder.
constexpr const char* kPathFlags[] = {"-artifact_prefix=", "-exact_artifact_path=", "-dict=", "-merge_control_file=",
                                      "-features_dir=", "-data_flow_trace="};

// The command line with every name made absolute against the starting folder, and
// -artifact_prefix set to that folder when not given.
void RewriteArguments(int* argc, char*** argv)
{
    static std::vector<std::string> words;
    static std::vector<char*> pointers;
    if (argc == nullptr || argv == nullptr || *argv == nullptr)
        return;
    const std::filesystem::path here = std::filesystem::current_path();
    bool prefixGiven = false;
    for (int i = 0; i < *argc; ++i) {
        std::string word = (*argv)[i];
        // The program's own name stays (libFuzzer refuses a changed one): modes that run the
        // program again (-minimize_crash, -fork, -merge) need it started by its absolute name.
        if (i > 0 && !word.empty() && word[0] != '-') {
            word = (here / word).string();
        } else {
            for (const char* flag : kPathFlags) {
                const std::string_view f(flag);
                if (word.compare(0, f.size(), f) == 0 && word.size() > f.size()) {
                    word = std::string(f) + (here / word.substr(f.size())).string();
                    prefixGiven |= f == "-artifact_prefix=" || f == "-exact_artifact_path=";
                }
            }
        }
        words.push_back(word);
    }
    if (!prefixGiven)
        words.push_back("-artifact_prefix=" + here.string() + "/");
    for (std::string& word : words)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);
    *argc = static_cast<int>(words.size());
    *argv = pointers.data();
}

} // namespace

void Start(int* argc, char*** argv, EStart what)
{
    if (s_started)
        return;
    s_started = true;

    RewriteArguments(argc, argv);
    s_folder = MakeWorkingFolder();
    std::filesystem::current_path(s_folder);
    std::atexit(RemoveWorkingFolder);
    // The file system keeps a write folder under the per-user data folder: keep it in here.
    setenv("XDG_DATA_HOME", s_folder.c_str(), 1);
    setenv("HOME", s_folder.c_str(), 1);
    // Only a target that asks for a window may look for a display; for the others a video start
    // that is tried anyway must not.
    if (what != EStart::Window)
        setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Sound plays into OpenAL Soft's silent output: no sound card is asked for.
    setenv("ALSOFT_DRIVERS", "null", 0);

    // The engine reports every load on the console; millions of runs would drown the fuzzer's
    // own lines and spend their time writing. A stream in a failed state drops output at once.
    // The log's echo writes to C's stdout itself, so that goes too; libFuzzer speaks on stderr.
    if (std::getenv("VELMAR_FUZZ_VERBOSE") == nullptr) {
        std::cout.setstate(std::ios::badbit);
        if (std::freopen("/dev/null", "w", stdout) == nullptr)
            std::fprintf(stderr, "velmar fuzz: the console stays on (no /dev/null)\n");
    }

    const std::string app = std::filesystem::read_symlink("/proc/self/exe").string();
    if (what == EStart::Engine || what == EStart::Window) {
        if (velmar::InitEngine(app.c_str()) != 0) {
            std::fprintf(stderr, "velmar fuzz: the engine did not start\n");
            std::abort();
        }
        if (what == EStart::Window && CRenderer::Get().SetVideoMode(64, 64, 32) != 0) {
            std::fprintf(stderr, "velmar fuzz: no window (is there an X display?)\n");
            std::abort();
        }
    } else if (CFileSystem::Get().Init(app.c_str()) != 0) {
        std::fprintf(stderr, "velmar fuzz: the file system did not start\n");
        std::abort();
    }
    // The log file would grow with every run; the console side is quiet anyway.
    CLog::Get().Close();
    std::error_code error;
    std::filesystem::remove("log.html", error);
}

void WriteFile(const std::string& path, std::string_view bytes)
{
    const std::filesystem::path p(path);
    std::error_code error;
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path(), error);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "velmar fuzz: cannot write %s\n", path.c_str());
        std::abort();
    }
}

void Remove(const std::string& path)
{
    std::error_code error;
    std::filesystem::remove_all(path, error);
}

std::string WriteRestUnderChosenName(CByteReader& reader, std::initializer_list<const char*> names)
{
    const std::string name = names.begin()[reader.Below(std::uint32_t(names.size()))];
    for (const char* other : names)
        if (name != other)
            Remove(other);
    WriteFile(name, reader.Rest());
    return name;
}

std::vector<std::string_view> Split(std::string_view input, std::string_view separator, std::size_t maxPieces)
{
    std::vector<std::string_view> pieces;
    while (pieces.size() + 1 < maxPieces) {
        const std::size_t at = input.find(separator);
        if (at == std::string_view::npos)
            break;
        pieces.push_back(input.substr(0, at));
        input.remove_prefix(at + separator.size());
    }
    pieces.push_back(input);
    return pieces;
}

std::uint8_t CByteReader::Byte()
{
    return m_at < m_end ? *m_at++ : 0;
}

std::uint32_t CByteReader::U32()
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = value << 8 | Byte();
    return value;
}

std::string_view CByteReader::Take(std::size_t n)
{
    const std::size_t left = static_cast<std::size_t>(m_end - m_at);
    if (n > left)
        n = left;
    std::string_view taken(reinterpret_cast<const char*>(m_at), n);
    m_at += n;
    return taken;
}

void Fail(const char* file, int line, const char* condition, const std::string& message)
{
    std::fprintf(stderr, "\n%s:%d: check failed: %s\n  %s\n", file, line, condition, message.c_str());
    std::fflush(stderr);
    std::abort();
}

} // namespace fuzz
