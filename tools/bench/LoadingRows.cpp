#include "LoadingRows.h"

#include "TablePrinter.h"

#include "model/Model.h"

#include "MD3Writer.h"

#ifdef VELMAR_BENCH_TINYOBJLOADER
#include <tiny_obj_loader.h>
#endif
#ifdef VELMAR_BENCH_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#endif

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

// A load takes up to seconds: a few rounds give a steady median, and the whole table stays short.
constexpr int kObjRounds = 7;
constexpr int kAssimpObjRounds = 3;
constexpr int kMd3Frames = 20;
constexpr int kMd3Vertices = 5000;

struct SMeshFile
{
    std::string name;
    // The velmar-objgen arguments that write it; empty for the MD3, written here.
    std::vector<std::string> objgen;
};

const SMeshFile kGrid = {"grid.obj", {"--triangles", "1000000", "--groups", "8", "--mtl"}};
const SMeshFile kExporter = {"exporter.obj",
                             {"--triangles", "1000000", "--groups", "400", "--materials", "120", "--mtl", "--style",
                              "exporter"}};
const SMeshFile kMd3 = {"frames.md3", {}};

// One surface of 20 frames x 5000 vertices: a 50 x 100 grid that ripples from frame to frame.
bool WriteMd3(const std::string& name)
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
    return md3::WriteBytes(name, md3::WriteModel(model));
}

// Runs argv[0] with the given arguments, its standard output on standard error, and waits for
// it; true when it exited with 0. With a report, the process's end of a pipe is given to it as
// its last argument, and what it writes there goes to report.
bool RunProcess(std::vector<std::string> args, std::string* report = nullptr)
{
    int pipeFds[2] = {-1, -1};
    if (report && pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    if (report) {
        // dup2 onto a number of its own clears close-on-exec for the child's copy only.
        constexpr int kReportFd = 3;
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], kReportFd);
        args.push_back(std::to_string(kReportFd));
    }
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (report) {
        close(pipeFds[1]);
        if (error == 0) {
            char buffer[256];
            for (ssize_t got; (got = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
                report->append(buffer, std::size_t(got));
        }
        close(pipeFds[0]);
    }
    if (error != 0) {
        std::cerr << "velmar-bench: cannot run " << args[0] << ": " << std::strerror(error) << "\n";
        return false;
    }
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// This process's peak resident memory in KiB. The kernel's ru_maxrss of a child would not do:
// it starts from what its parent, this whole benchmark, held when it was started.
long OwnPeakKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// Writes the file into the working directory unless an earlier row did, then reads it once so
// that it sits in the page cache and no side pays for the disk.
void MakeFile(const SMeshFile& file)
{
    if (!std::filesystem::exists(file.name)) {
        std::vector<std::string> args = {VELMAR_OBJGEN, "--out", file.name};
        args.insert(args.end(), file.objgen.begin(), file.objgen.end());
        const bool made = file.objgen.empty() ? WriteMd3(file.name) : RunProcess(args);
        if (!made)
            throw std::runtime_error("cannot write " + file.name);
    }
    std::ifstream warm(file.name, std::ios::binary);
    std::vector<char> block(1 << 20);
    while (warm.read(block.data(), std::streamsize(block.size())) || warm.gcount() > 0) {
    }
}

std::string Mib(std::uintmax_t bytes)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision(1) << double(bytes) / (1024.0 * 1024.0) << " MiB";
    return text.str();
}

// What a load made, for the notes: the two sides must have read the same triangles.
struct SLoaded
{
    std::size_t triangles = 0;
    std::size_t vertices = 0;
};

// One way of loading a mesh file, by the name the child process is started with.
struct SLoader
{
    std::string label;                              // as the table names it
    std::function<SLoaded(const std::string&)> load; // loads, counts, and lets go of the result
};

SLoaded LoadVelmar(const std::string& file)
{
    CModel model;
    if (model.LoadMesh(file) != 0)
        throw std::runtime_error("the engine does not read " + file);
    SLoaded loaded;
    for (const CModel_Subgroup* part : model.GetSubgroups()) {
        loaded.triangles += std::size_t(part->m_indexCount) / 3;
        loaded.vertices += std::size_t(part->m_vertexCount);
    }
    return loaded;
}

#ifdef VELMAR_BENCH_TINYOBJLOADER
SLoaded LoadTinyObj(const std::string& file)
{
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn, err;
    if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, file.c_str(), nullptr, true))
        throw std::runtime_error("tinyobjloader does not read " + file + ": " + err);
    SLoaded loaded;
    for (const tinyobj::shape_t& s : shapes)
        loaded.triangles += s.mesh.num_face_vertices.size();
    // It builds no vertices: its output is the file's lists and an index triple per corner.
    loaded.vertices = attrib.vertices.size() / 3;
    return loaded;
}
#endif

#ifdef VELMAR_BENCH_ASSIMP
// The least post-processing that gives indexed, de-duplicated vertices like the engine's.
constexpr unsigned kAssimpFlags = aiProcess_Triangulate | aiProcess_JoinIdenticalVertices;

SLoaded LoadAssimp(const std::string& file)
{
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(file, kAssimpFlags);
    if (!scene)
        throw std::runtime_error("assimp does not read " + file + ": " + importer.GetErrorString());
    SLoaded loaded;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        loaded.triangles += scene->mMeshes[m]->mNumFaces;
        loaded.vertices += scene->mMeshes[m]->mNumVertices;
    }
    return loaded;
}
#endif

const std::map<std::string, SLoader>& Loaders()
{
    static const std::map<std::string, SLoader> loaders = {
        {"nothing", {"nothing", [](const std::string&) { return SLoaded{}; }}},
        {"velmar", {"`CModel::LoadMesh`", LoadVelmar}},
#ifdef VELMAR_BENCH_TINYOBJLOADER
        {"tinyobjloader", {"tinyobjloader `LoadObj` (triangulating)", LoadTinyObj}},
#endif
#ifdef VELMAR_BENCH_ASSIMP
        {"assimp", {"assimp `ReadFile` (triangulate, join identical vertices)", LoadAssimp}},
#endif
    };
    return loaders;
}

// The process's peak resident memory above that of one that loads nothing, in KiB, when
// loader loads file in a process of its own; -1 when that process failed.
long PeakAboveIdle(const std::string& loader, const std::string& file)
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string idle, peak;
    if (!RunProcess({self, "--load-child", "nothing", file}, &idle) ||
        !RunProcess({self, "--load-child", loader, file}, &peak))
        return -1;
    return std::atol(peak.c_str()) - std::atol(idle.c_str());
}

std::string PeakText(long kib)
{
    return kib < 0 ? std::string("failed") : Mib(std::uintmax_t(kib) * 1024);
}

// The two sides' results of their last timed run, kept alive until the sample is over so
// that letting go of them is not timed.
struct SRowState
{
    SLoaded subject, reference;
};

SBenchCase MakeSide(const std::string& loader, const std::string& file, SLoaded* result)
{
    SBenchCase side;
    side.name = Loaders().at(loader).label;
    // Memory the other side let go of would spare this one the page faults that a load in a
    // process of its own pays: the heap is handed back to the system before each sample.
    side.prepare = [] { malloc_trim(0); };
    side.run = [loader, file, result] { *result = Loaders().at(loader).load(file); };
    return side;
}

// A row timing the engine's load of file beside reference's; the notes give the file's size,
// what each side read and each side's peak memory above an idle process.
SBenchRow MakeLoadRow(const std::string& name, const SMeshFile& file, const std::string& reference, int rounds,
                      const std::string& counted)
{
    auto state = std::make_shared<SRowState>();
    SBenchRow row;
    row.name = name;
    row.maxRepetitions = rounds;
    row.subject = MakeSide("velmar", file.name, &state->subject);
    row.reference = MakeSide(reference, file.name, &state->reference);
    row.setUp = [file] { MakeFile(file); };
    row.remark = [state, file, reference, counted, rounds] {
        return (rounds > 0 ? "medians of at most " + std::to_string(rounds) + "; " : std::string()) + Mib(std::filesystem::file_size(file.name)) + "; triangles " + FormatCount(state->subject.triangles) +
               " / " + FormatCount(state->reference.triangles) + ", " + counted + " " +
               FormatCount(state->subject.vertices) + " / " + FormatCount(state->reference.vertices) +
               "; peak memory above an idle process " + PeakText(PeakAboveIdle("velmar", file.name)) + " / " +
               PeakText(PeakAboveIdle(reference, file.name));
    };
    return row;
}

} // namespace

std::vector<SBenchRow> MakeLoadingRows()
{
    std::vector<SBenchRow> rows;
    if (Loaders().count("tinyobjloader")) {
        rows.push_back(MakeLoadRow("OBJ load, 1 M-triangle grid", kGrid, "tinyobjloader", kObjRounds,
                                   "vertices / positions"));
        rows.push_back(MakeLoadRow("OBJ load, exporter-like file", kExporter, "tinyobjloader", kObjRounds,
                                   "vertices / positions"));
    } else {
        std::cerr << "velmar-bench: built without tinyobjloader: the OBJ loading rows are left out\n";
    }
    if (Loaders().count("assimp")) {
        rows.push_back(MakeLoadRow("OBJ load, 1 M-triangle grid, beside assimp", kGrid, "assimp", kAssimpObjRounds,
                                   "vertices"));
        rows.push_back(
            MakeLoadRow("MD3 load, 20 frames × 5,000 vertices", kMd3, "assimp", 0, "vertices (all frames / first)"));
    } else {
        std::cerr << "velmar-bench: built without assimp: the assimp loading rows are left out\n";
    }
    return rows;
}

int RunLoadingChild(int argc, char** argv)
{
    if (argc != 5 || std::string_view(argv[1]) != "--load-child")
        return -1;
    const auto found = Loaders().find(argv[2]);
    if (found == Loaders().end())
        return 2;
    try {
        found->second.load(argv[3]);
    } catch (const std::exception& error) {
        std::cerr << "velmar-bench: " << error.what() << "\n";
        return 1;
    }
    const std::string peak = std::to_string(OwnPeakKiB()) + "\n";
    return write(std::atoi(argv[4]), peak.data(), peak.size()) == ssize_t(peak.size()) ? 0 : 1;
}
