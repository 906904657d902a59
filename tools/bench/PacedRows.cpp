#include "PacedRows.h"

#include "BenchGameFolder.h"
#include "FrameProfile.h"

#include "app/Engine.h"
#include "support/ImageWriter.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <stdexcept>

namespace {

const char* const kChildOption = "--paced-scene";
constexpr double kWarmUpSeconds = 1.0;
constexpr double kMeasuredSeconds = 3.0;
// Each round is two processes of some four seconds: a handful tells the share well enough.
constexpr int kMaxRepetitions = 5;

// The scene, after the limit the row sets: a first game's size, a small flat ground (written
// below) with a few of the demo's crates in front of its player.
const char* const kScene = R"(
SetVideoMode(800, 600, 32)
LoadTerrainHeightmap("paced-ground.tga")
SetTerrainMaterial("paced-checker.tga")
LoadModel("crate.ozm")
LoadModel("hero.oz3")
for i = 0, 4 do SetPosition(CreateDooDad("crate.ozm"), 76 + 2 * i, 0.5, 60) end
player = CreatePlayerCharacter("hero.oz3")
SetPosition(player, 80, 2, 80)
SetForward(player, 0, 0, -1)
SetPlayerObject(player)
)";

// 65 x 65 heights 10 units apart, of which the terrain makes ground of the first 17 x 17: 160 units across.
void WriteSceneFiles()
{
    std::ofstream("data/paced-ground.tga", std::ios::binary)
        << test::RawTgaBytes(65, 65, 32, [](int, int) { return 0u; });
    test::WriteTgaImage("data/paced-checker.tga", 64, 64,
                        [](int x, int y) { return ((x / 8 + y / 8) % 2) ? 0xb0b0a0u : 0x507040u; });
}

struct SPacedRun
{
    double wall = 0.0;
    double cpu = 0.0;
    double frames = 0.0;
};

// One process: its measured seconds, CPU seconds and frames.
SPacedRun RunOnce()
{
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("cannot make a pipe for the paced row");
    std::cout.flush();
    std::cerr.flush();
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("cannot start a process for the paced row");
    if (child == 0) {
        close(fds[0]);
        const std::string app = CBenchGameFolder::AppPath();
        const std::string fd = std::to_string(fds[1]);
        execl(app.c_str(), app.c_str(), kChildOption, fd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string report;
    char buffer[128];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, std::size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    SPacedRun run;
    std::istringstream in(report);
    if (!(in >> run.wall >> run.cpu >> run.frames) || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the paced scene did not run (see the log)");
    return run;
}

std::string Percent(double share)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision(1) << share * 100.0 << " %";
    return text.str();
}

} // namespace

int RunPacedSceneChild(int argc, char** argv)
{
    if (argc != 3 || std::string(argv[1]) != kChildOption)
        return -1;
    const int fd = std::atoi(argv[2]);
    if (velmar::StartEngine(argv[0]) != 0)
        return 1;
    for (const double start = WallClockSeconds(); WallClockSeconds() - start < kWarmUpSeconds;)
        if (velmar::RunFrame() != 0)
            return 1;
    const double wall0 = WallClockSeconds(), cpu0 = ProcessCpuSeconds();
    long frames = 0;
    while (WallClockSeconds() - wall0 < kMeasuredSeconds) {
        if (velmar::RunFrame() != 0)
            return 1;
        ++frames;
    }
    std::ostringstream report;
    report.precision(17);
    report << WallClockSeconds() - wall0 << ' ' << ProcessCpuSeconds() - cpu0 << ' ' << frames << '\n';
    const std::string text = report.str();
    const bool written = write(fd, text.data(), text.size()) == ssize_t(text.size());
    std::cout.flush();
    _exit(written ? 0 : 1);
}

std::vector<SBenchResult> RunPacedRows(const std::string& filter, int repetitions)
{
    const std::string name = "A simple scene with SetFrameRateLimit(60)";
    if (name.find(filter) == std::string::npos)
        return {};
    std::cerr << "velmar-bench: " << name << "\n";
    CBenchGameFolder folder;
    WriteSceneFiles();
    repetitions = std::min(repetitions, kMaxRepetitions);
    std::vector<double> pacedWall, pacedCpu, freeWall, freeCpu, pacedRate, freeRate;
    for (int i = 0; i < repetitions; ++i) {
        for (int k = 0; k < 2; ++k) {
            const bool paced = (i + k) % 2 == 0;
            folder.SetStartupScript(std::string(paced ? "SetFrameRateLimit(60)\n" : "SetFrameRateLimit(0)\n") + kScene);
            const SPacedRun run = RunOnce();
            // Per second of play: the CPU figure is the share of one core.
            (paced ? pacedWall : freeWall).push_back(1.0);
            (paced ? pacedCpu : freeCpu).push_back(run.cpu / run.wall);
            (paced ? pacedRate : freeRate).push_back(run.frames / run.wall);
        }
    }
    const SBenchTimes paced{Median(pacedWall), Median(pacedCpu)}, unpaced{Median(freeWall), Median(freeCpu)};
    std::ostringstream remark;
    remark << "per second of play; share of a core " << Percent(paced.cpu) << " (goal: under 10 %) against "
           << Percent(unpaced.cpu) << "; frames a second " << std::fixed << std::setprecision(1) << Median(pacedRate)
           << " against " << Median(freeRate) << "; a process each, " << kMeasuredSeconds << " s measured";
    return {SBenchResult{name, "a flat ground 160 units across, 5 crates and the player, `SetFrameRateLimit(60)`",
                         "the same with `SetFrameRateLimit(0)` (no limit, no vertical sync)", paced, unpaced,
                         repetitions, remark.str()}};
}
