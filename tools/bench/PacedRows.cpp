#include "PacedRows.h"

#include "BenchGameFolder.h"
#include "CpuSampler.h"
#include "FrameProfile.h"
#include "TablePrinter.h"

#include "app/Engine.h"
#include "support/ImageWriter.h"

#include <GL/gl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace {

const char* const kChildOption = "--paced-scene";
// A third argument: the child also samples where its main thread's CPU time goes.
const char* const kSampledOption = "sampled";
constexpr double kWarmUpSeconds = 1.0;
constexpr double kMeasuredSeconds = 3.0;
// Each round is three processes of some four seconds: a handful tells the share well enough.
constexpr int kMaxRepetitions = 5;

// The scene, after the limit the row sets: a first game's size, a small flat ground (written
// below) with a few of the demo's crates in front of its player. As in any game seen from its
// player, the ground fills the lower half of the window: a software GL driver shades those pixels
// on the CPU, which the GL driver row shows apart from the engine's own time.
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
    double cpu = 0.0;     // the whole process
    double mainCpu = 0.0; // its main thread, which runs the engine (and the GL calls it makes)
    double frames = 0.0;
    long engineSamples = 0, driverSamples = 0; // a sampled run's main thread
    std::string threads;  // the names of the other threads that ran while measured: the GL driver's
    std::string renderer; // GL_RENDERER

    double Share(double seconds) const { return seconds / wall; }
    // The main thread's CPU the samples found outside the GL driver and X: the engine's own.
    double EngineFraction() const
    {
        const long all = engineSamples + driverSamples;
        return all > 0 ? double(engineSamples) / double(all) : 0.0;
    }
};

// One process: its measured seconds, CPU seconds and frames, and what it ran on.
SPacedRun RunOnce(bool sampled)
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
        execl(app.c_str(), app.c_str(), kChildOption, fd.c_str(), sampled ? kSampledOption : nullptr,
              static_cast<char*>(nullptr));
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
    if (!(in >> run.wall >> run.cpu >> run.mainCpu >> run.frames >> run.engineSamples >> run.driverSamples >>
          run.threads) ||
        !std::getline(in >> std::ws, run.renderer) || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        !(run.wall > 0.0))
        throw std::runtime_error("the paced scene did not run (see the log)");
    return run;
}

// A thread's name and the CPU seconds it has used so far.
struct SThreadTime
{
    std::string name;
    double seconds = 0.0;
};

// Every thread of the process but the calling one, by thread id.
std::map<std::string, SThreadTime> OtherThreadTimes()
{
    std::map<std::string, SThreadTime> threads;
    const std::string self = std::to_string(gettid());
    const double tick = 1.0 / double(sysconf(_SC_CLK_TCK));
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        const std::string id = task.path().filename();
        if (id == self)
            continue;
        SThreadTime& thread = threads[id];
        std::getline(std::ifstream(task.path() / "comm"), thread.name);
        // The name may hold spaces and parentheses: the fields are counted from its closing one, where
        // the state is the 3rd field, and user and system time are the 14th and 15th.
        std::string stat;
        std::getline(std::ifstream(task.path() / "stat"), stat);
        const std::size_t nameEnd = stat.rfind(')');
        if (nameEnd == std::string::npos)
            continue;
        std::istringstream fields(stat.substr(nameEnd + 1));
        std::string skip;
        for (int i = 3; i < 14; ++i)
            fields >> skip;
        double user = 0.0, system = 0.0;
        fields >> user >> system;
        thread.seconds = (user + system) * tick;
    }
    return threads;
}

// The names of the threads that used CPU time between the two readings, joined by commas ("-" for none).
std::string BusyThreadNames(const std::map<std::string, SThreadTime>& before,
                            const std::map<std::string, SThreadTime>& after)
{
    std::vector<std::string> names;
    for (const auto& [id, thread] : after) {
        const auto earlier = before.find(id);
        if (thread.seconds <= (earlier == before.end() ? 0.0 : earlier->second.seconds))
            continue;
        // One word in the child's report.
        std::string name = thread.name.empty() ? "?" : thread.name;
        std::replace_if(name.begin(), name.end(), [](char c) { return c == ' ' || c == ','; }, '_');
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& name : names)
        joined += (joined.empty() ? "" : ",") + name;
    return joined.empty() ? "-" : joined;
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
    const bool sampled = argc == 4 && std::string(argv[3]) == kSampledOption;
    if ((argc != 3 && !sampled) || std::string(argv[1]) != kChildOption)
        return -1;
    const int fd = std::atoi(argv[2]);
    if (velmar::StartEngine(argv[0]) != 0)
        return 1;
    for (const double start = WallClockSeconds(); WallClockSeconds() - start < kWarmUpSeconds;)
        if (velmar::RunFrame() != 0)
            return 1;
    // Started after the warm-up, with the driver's libraries loaded; sleeping takes no samples.
    if (sampled && !StartCpuSampler())
        return 1;
    SetCpuSamplerSlot(0);
    const auto threads0 = OtherThreadTimes();
    const double wall0 = WallClockSeconds(), cpu0 = ProcessCpuSeconds(), main0 = ThreadCpuSeconds();
    long frames = 0;
    while (WallClockSeconds() - wall0 < kMeasuredSeconds) {
        if (velmar::RunFrame() != 0)
            return 1;
        ++frames;
    }
    const double wall = WallClockSeconds() - wall0, cpu = ProcessCpuSeconds() - cpu0, main = ThreadCpuSeconds() - main0;
    const std::string busy = BusyThreadNames(threads0, OtherThreadTimes());
    SetCpuSamplerSlot(kCpuSamplerIdle);
    const SCpuSamples samples = GetCpuSamples(0);
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::ostringstream report;
    report.precision(17);
    report << wall << ' ' << cpu << ' ' << main << ' ' << frames << ' ' << samples.engine << ' ' << samples.driver
           << ' ' << busy << ' ' << (renderer ? renderer : "unknown") << '\n';
    const std::string text = report.str();
    const bool written = write(fd, text.data(), text.size()) == ssize_t(text.size());
    std::cout.flush();
    _exit(written ? 0 : 1);
}

std::vector<SBenchResult> RunPacedRows(const std::string& filter, int repetitions)
{
    const std::string name = "A simple scene with SetFrameRateLimit(60)";
    const std::string names[] = {name, name + ": engine's own CPU", name + ": GL driver"};
    if (std::none_of(std::begin(names), std::end(names),
                     [&](const std::string& row) { return row.find(filter) != std::string::npos; }))
        return {};
    std::cerr << "velmar-bench: " << name << "\n";
    CBenchGameFolder folder;
    WriteSceneFiles();
    repetitions = std::min(repetitions, kMaxRepetitions);
    // Per second of play, so every CPU figure is a share of one core. The sampled process's
    // interruptions cost CPU of their own: it only tells how its main thread's time divides, and
    // the plain paced process beside it gives the times.
    std::vector<double> pacedCpu, freeCpu, pacedRate, freeRate, engine, driverMain, driverThreads, mainShare;
    long samples = 0;
    SPacedRun first;
    for (int i = 0; i < repetitions; ++i) {
        SPacedRun paced, sampled;
        for (int k = 0; k < 3; ++k) {
            const int kind = (i + k) % 3;
            folder.SetStartupScript(std::string(kind == 1 ? "SetFrameRateLimit(0)\n" : "SetFrameRateLimit(60)\n") +
                                    kScene);
            const SPacedRun run = RunOnce(kind == 2);
            if (kind == 0)
                paced = run;
            else if (kind == 2)
                sampled = run;
            else {
                freeCpu.push_back(run.Share(run.cpu));
                freeRate.push_back(run.frames / run.wall);
            }
        }
        if (i == 0)
            first = paced;
        const double own = paced.Share(paced.mainCpu) * sampled.EngineFraction();
        pacedCpu.push_back(paced.Share(paced.cpu));
        pacedRate.push_back(paced.frames / paced.wall);
        mainShare.push_back(paced.Share(paced.mainCpu));
        engine.push_back(own);
        driverMain.push_back(paced.Share(paced.mainCpu) - own);
        // The two clocks are read one after the other: without other threads the difference may dip below 0.
        driverThreads.push_back(std::max(0.0, paced.Share(paced.cpu - paced.mainCpu)));
        samples += sampled.engineSamples + sampled.driverSamples;
    }
    const SBenchTimes whole{1.0, Median(pacedCpu)}, unpaced{1.0, Median(freeCpu)};
    const SBenchTimes own{1.0, Median(engine)};
    std::vector<double> driverAll(pacedCpu.size());
    for (std::size_t i = 0; i < driverAll.size(); ++i)
        driverAll[i] = pacedCpu[i] - engine[i];
    const SBenchTimes driver{1.0, Median(driverAll)};
    const std::string& busy = first.threads;
    const std::size_t threadCount = busy == "-" ? 0 : std::size_t(std::count(busy.begin(), busy.end(), ',')) + 1;
    std::string threadNames = busy;
    for (std::size_t at = threadNames.find(','); at != std::string::npos; at = threadNames.find(',', at + 2))
        threadNames.replace(at, 1, ", ");

    std::ostringstream remark;
    remark << "per second of play; share of a core " << Percent(whole.cpu) << " (goal: under 10 %; of it the engine's own "
           << Percent(own.cpu) << ", the GL driver's " << Percent(driver.cpu) << ": the next two rows) against "
           << Percent(unpaced.cpu) << "; frames a second " << std::fixed << std::setprecision(1) << Median(pacedRate)
           << " against " << Median(freeRate) << "; a process each, " << kMeasuredSeconds << " s measured";
    std::ostringstream ownRemark;
    ownRemark << "per second of play; share of a core " << Percent(own.cpu)
              << " (goal: under 10 %): the main thread's CPU (" << Percent(Median(mainShare))
              << ") where its samples fell outside the GL driver and X (" << FormatCount(std::size_t(samples))
              << " samples, in processes of their own)";
    std::ostringstream driverRemark;
    driverRemark << "per second of play; share of a core " << Percent(driver.cpu) << ": its calls on the main thread "
                 << Percent(Median(driverMain)) << ", its own threads ("
                 << (threadCount == 0 ? "none ran" : std::to_string(threadCount) + " ran: " + threadNames) << ") "
                 << Percent(Median(driverThreads)) << "; GL_RENDERER " << first.renderer;
    const std::string scene = "a flat ground 160 units across, 5 crates and the player, `SetFrameRateLimit(60)`";
    const std::string wholeProcess = "the same scene's whole process";
    std::vector<SBenchResult> results = {
        {names[0], scene, "the same with `SetFrameRateLimit(0)` (no limit, no vertical sync)", whole, unpaced,
         repetitions, remark.str()},
        {names[1], "the engine's own CPU: the main thread outside the GL driver and X", wholeProcess, own, whole,
         repetitions, ownRemark.str()},
        {names[2], "the GL driver's CPU: its part of the main thread and its own threads", wholeProcess, driver, whole,
         repetitions, driverRemark.str()}};
    std::erase_if(results, [&](const SBenchResult& r) { return r.row.find(filter) == std::string::npos; });
    return results;
}
