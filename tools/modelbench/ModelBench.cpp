// velmar-bench-models: how long the engine's mesh loaders take to load a large file and how
// much memory they need for it, beside established loaders of the same format.
//
// Every load runs in a process of its own (this program started again with --child), so each
// loader's peak resident memory is its own, read from wait4 when the process ends; the time is
// measured inside the child around the load call alone, with the file already in the page
// cache. A "baseline" child that loads nothing shows what the process costs by itself; it
// must stay the first loader of each format, as the "above baseline" column subtracts it.
//
// Formats are listed in Formats(): each brings the command that makes its test file and the
// loaders to compare on it. OBJ compares the engine's CModelLoader_OBJ with tinyobjloader and
// assimp; MD3 compares the engine's CModelLoader_MD3 with assimp (tinyobjloader reads OBJ only)
// on a file of 20 frames x 5000 vertices made by the MD3 writer.

#include "core/Log.h"
#include "model/ModelLoader_MD3.h"
#include "model/ModelLoader_OBJ.h"
#include "vfs/FileSystem.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <tiny_obj_loader.h>

#include "MD3Writer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr std::uint64_t kDefaultTriangles = 1'000'000;
constexpr int kDefaultRuns = 5;
constexpr int kObjGroups = 8;
constexpr int kMd3Frames = 20;
constexpr int kMd3Vertices = 5000;

// What one load produced, to show that the loaders read the same mesh.
struct SLoadResult
{
    bool ok = false;
    std::uint64_t triangles = 0;
    std::uint64_t vertices = 0;
};

struct SLoader
{
    const char* name;
    // How the loader was asked to load, for the table's notes.
    const char* settings;
    std::function<SLoadResult(const std::string& file)> load;
};

struct SFormat
{
    const char* name;
    // Writes the test file into the working directory (of the triangle count asked for, when the
    // format's size is not fixed); returns its name, or "" on failure.
    std::function<std::string(std::uint64_t triangles)> make;
    std::vector<SLoader> loaders;
};

SLoadResult LoadNothing(const std::string&) { return {true, 0, 0}; }

SLoadResult LoadVelmarObj(const std::string& file)
{
    CModelLoader_OBJ loader(file);
    SLoadResult r{true, 0, 0};
    for (int g = 0; g < loader.GetSubgroupCount(); ++g) {
        r.triangles += static_cast<std::uint64_t>(loader.GetIndexCount(g)) / 3;
        r.vertices += static_cast<std::uint64_t>(loader.GetVertexCount(g));
    }
    return r;
}

SLoadResult LoadTinyObj(const std::string& file)
{
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn, err;
    SLoadResult r;
    r.ok = tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, file.c_str(), nullptr, true);
    for (const tinyobj::shape_t& s : shapes)
        r.triangles += s.mesh.num_face_vertices.size();
    // tinyobjloader does not build vertices; its output is the file's position list and index triples.
    r.vertices = attrib.vertices.size() / 3;
    return r;
}

constexpr unsigned kAssimpFlags = aiProcess_Triangulate | aiProcess_JoinIdenticalVertices;

SLoadResult LoadAssimp(const std::string& file)
{
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(file, kAssimpFlags);
    SLoadResult r;
    if (!scene)
        return r;
    r.ok = true;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        r.triangles += scene->mMeshes[m]->mNumFaces;
        r.vertices += scene->mMeshes[m]->mNumVertices;
    }
    return r;
}

SLoadResult LoadVelmarMd3(const std::string& file)
{
    CModelLoader_MD3 loader(file);
    SLoadResult r{true, 0, 0};
    for (int i = 0; i < loader.GetSubgroupCount(); ++i) {
        r.triangles += std::uint64_t(loader.GetIndexCount(i) / 3);
        r.vertices += std::uint64_t(loader.GetVertexCount(i));
    }
    return r;
}

// One surface of 20 frames x 5000 vertices: a 50 x 100 grid that ripples from frame to frame.
std::string MakeMd3(std::uint64_t)
{
    md3::SModel model;
    model.name = "bench";
    md3::SSurface surface;
    surface.name = "grid";
    surface.shaders = {"grid.tga"};
    constexpr int columns = 50, rows = kMd3Vertices / columns;
    for (int f = 0; f < kMd3Frames; ++f) {
        std::vector<md3::SVertex> frame;
        frame.reserve(kMd3Vertices);
        for (int v = 0; v < kMd3Vertices; ++v) {
            const float x = float(v % columns) * 0.4f - 10.0f, z = float(v / columns) * 0.2f - 10.0f;
            const float y = 0.5f * float(std::sin(0.3 * x + 0.2 * z + 0.3 * f));
            frame.push_back(md3::VertexFromWorld({x, y, z}, {0, 1, 0}));
        }
        surface.frames.push_back(std::move(frame));
    }
    for (int v = 0; v < kMd3Vertices; ++v)
        surface.texCoords.push_back({float(v % columns) / columns, float(v / columns) / rows});
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c + 1 < columns; ++c) {
            const int a = r * columns + c;
            surface.triangles.push_back({a, a + columns, a + 1});
            surface.triangles.push_back({a + 1, a + columns, a + columns + 1});
        }
    model.surfaces.push_back(std::move(surface));
    const std::string name = "bench.md3";
    return md3::WriteBytes(name, md3::WriteModel(model)) ? name : "";
}

std::string MakeObj(std::uint64_t triangles)
{
    const std::string name = "bench.obj";
    const std::string count = std::to_string(triangles);
    const std::string groups = std::to_string(kObjGroups);
    const char* argv[] = {VELMAR_OBJGEN, "--triangles", count.c_str(), "--groups", groups.c_str(),
                          "--mtl",       "--out",       name.c_str(),  nullptr};
    pid_t pid = 0;
    if (const int error = posix_spawn(&pid, VELMAR_OBJGEN, nullptr, nullptr, const_cast<char**>(argv), environ)) {
        std::fprintf(stderr, "cannot run %s: %s\n", VELMAR_OBJGEN, std::strerror(error));
        return "";
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? name : "";
}

const std::vector<SFormat>& Formats()
{
    static const std::vector<SFormat> formats = {
        {"OBJ",
         MakeObj,
         {
             {"baseline (loads nothing)", "", LoadNothing},
             {"Velmar CModelLoader_OBJ", "groups as parts, corners de-duplicated per group", LoadVelmarObj},
             {"tinyobjloader 2.0.0rc10", "LoadObj, triangulate", LoadTinyObj},
             {"assimp 5.2.5", "aiProcess_Triangulate | aiProcess_JoinIdenticalVertices", LoadAssimp},
         }},
        {"MD3",
         MakeMd3,
         {
             {"baseline (loads nothing)", "", LoadNothing},
             {"Velmar CModelLoader_MD3", "every frame's positions and normals converted", LoadVelmarMd3},
             {"assimp 5.2.5", "same flags; builds the first frame only", LoadAssimp},
         }},
    };
    return formats;
}

// The child's side: load once and report "seconds triangles vertices" on the result pipe.
int RunChild(const std::string& formatName, int loaderIndex, const std::string& file, int resultFd)
{
    // The engine's log echoes to standard output, which the parent has pointed at /dev/null.
    CLog::Get().Open();
    const std::string app = std::filesystem::read_symlink("/proc/self/exe").string();
    if (CFileSystem::Get().Init(app.c_str()) != 0)
        return 1;
    for (const SFormat& format : Formats()) {
        if (formatName != format.name || loaderIndex < 0 || loaderIndex >= int(format.loaders.size()))
            continue;
        const auto start = std::chrono::steady_clock::now();
        SLoadResult r;
        try {
            r = format.loaders[std::size_t(loaderIndex)].load(file);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", format.loaders[std::size_t(loaderIndex)].name, e.what());
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const std::string line = std::to_string(seconds) + " " + std::to_string(r.triangles) + " " +
                                 std::to_string(r.vertices) + " " + (r.ok ? "1" : "0") + "\n";
        return write(resultFd, line.data(), line.size()) == ssize_t(line.size()) ? 0 : 1;
    }
    return 1;
}

struct SRun
{
    bool ok = false;
    double seconds = 0;
    long peakKiB = 0;
    SLoadResult result;
};

SRun RunOnce(const std::string& formatName, int loaderIndex, const std::string& file)
{
    SRun run;
    int fds[2];
    if (pipe(fds) != 0)
        return run;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string index = std::to_string(loaderIndex);
    const std::string fd = std::to_string(fds[1]);
    const char* argv[] = {self.c_str(), "--child", formatName.c_str(), index.c_str(), file.c_str(), fd.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return run;
    }
    std::string text;
    char buffer[256];
    for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(got));
    close(fds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    int ok = 0;
    unsigned long long triangles = 0, vertices = 0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(text.c_str(), "%lf %llu %llu %d", &run.seconds, &triangles, &vertices, &ok) != 4)
        return run;
    run.ok = ok == 1;
    run.result = {run.ok, triangles, vertices};
    run.peakKiB = usage.ru_maxrss;
    return run;
}

std::string CpuName()
{
    std::ifstream in("/proc/cpuinfo");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("model name", 0) == 0)
            return line.substr(line.find(':') + 2);
    return "unknown CPU";
}

int RunBenchmarks(std::uint64_t triangles, int runs)
{
    std::printf("Machine: %s, %ld logical CPUs\n", CpuName().c_str(), sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("Runs per loader: %d (time: best and median of the runs; memory: the largest peak)\n\n", runs);
    for (const SFormat& format : Formats()) {
        std::printf("Making the %s file...\n", format.name);
        std::fflush(stdout);
        const std::string file = format.make(triangles);
        if (file.empty()) {
            std::fprintf(stderr, "could not make the %s file\n", format.name);
            return 1;
        }
        // Into the page cache, so that no loader pays for the disk.
        {
            std::ifstream warm(file, std::ios::binary);
            std::vector<char> block(1 << 20);
            while (warm.read(block.data(), std::streamsize(block.size())) || warm.gcount() > 0) {
            }
        }
        std::printf("%s file %s: %.1f MiB\n\n", format.name, file.c_str(),
                    double(std::filesystem::file_size(file)) / (1024.0 * 1024.0));
        std::printf("| Loader | Best time (s) | Median time (s) | Peak memory (MiB) | Above baseline (MiB) | Triangles | Vertices |\n");
        std::printf("|---|---:|---:|---:|---:|---:|---:|\n");
        // Runs go round the loaders in turn, so that whatever else the machine does meanwhile
        // falls on all of them alike.
        const std::size_t count = format.loaders.size();
        std::vector<std::vector<double>> times(count);
        std::vector<long> peakKiB(count, 0);
        std::vector<SLoadResult> results(count);
        std::vector<bool> failed(count, false);
        for (int r = 0; r < runs; ++r) {
            for (std::size_t l = 0; l < count; ++l) {
                if (failed[l])
                    continue;
                const SRun run = RunOnce(format.name, int(l), file);
                failed[l] = !run.ok;
                times[l].push_back(run.seconds);
                peakKiB[l] = std::max(peakKiB[l], run.peakKiB);
                results[l] = run.result;
            }
        }
        for (std::size_t l = 0; l < count; ++l) {
            if (failed[l]) {
                std::printf("| %s | failed | | | | | |\n", format.loaders[l].name);
                continue;
            }
            std::sort(times[l].begin(), times[l].end());
            std::printf("| %s | %.3f | %.3f | %.1f | %.1f | %llu | %llu |\n", format.loaders[l].name, times[l].front(),
                        times[l][times[l].size() / 2], double(peakKiB[l]) / 1024.0,
                        double(peakKiB[l] - peakKiB[0]) / 1024.0, (unsigned long long)results[l].triangles,
                        (unsigned long long)results[l].vertices);
        }
        std::printf("\nSettings:\n");
        for (const SLoader& loader : format.loaders)
            if (*loader.settings)
                std::printf("- %s: %s\n", loader.name, loader.settings);
        std::printf("\n");
    }
    return 0;
}

void Usage(std::FILE* to)
{
    std::fputs("usage: velmar-bench-models [--triangles N] [--runs R]\n"
               "  makes an OBJ of N triangles (default 1000000) with velmar-objgen in a temporary folder\n"
               "  and loads it R times (default 5) with each loader, each load in a process of its own.\n",
               to);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 6 && std::string_view(argv[1]) == "--child")
        return RunChild(argv[2], std::atoi(argv[3]), argv[4], std::atoi(argv[5]));

    std::uint64_t triangles = kDefaultTriangles;
    int runs = kDefaultRuns;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--triangles" && i + 1 < argc) {
            triangles = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--runs" && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
        } else {
            Usage(arg == "--help" ? stdout : stderr);
            return arg == "--help" ? 0 : 2;
        }
    }
    if (triangles == 0 || runs < 1) {
        Usage(stderr);
        return 2;
    }

    // The loaders find the file (and its material library) through the working directory,
    // as the engine finds its data.
    std::string folder = (std::filesystem::temp_directory_path() / "velmar-bench-models-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    const int result = RunBenchmarks(triangles, runs);
    std::filesystem::current_path(previous);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return result;
}
