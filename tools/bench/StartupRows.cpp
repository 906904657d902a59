/*
 * Measures a cold start by launching this program again as a child process and waiting for its
 * report. The parent side forks, executes the program with a pipe's descriptor as an argument and
 * times it; the child side starts the engine, runs one frame and writes its CPU seconds to that
 * descriptor. The row driver switches the startup script between the two variants before each
 * start and returns the medians.
 */
#include "StartupRows.h"

#include "BenchGameFolder.h"
#include "FrameProfile.h"
#include "TablePrinter.h"

#include "app/Engine.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

const char* const kChildOption = "--first-frame";
const char* const kWindowOnly = "SetVideoMode(800, 600, 32)\n";

// One start: wall seconds from before the process is made to its report, and the CPU seconds the
// process had used by then.
SBenchTimes StartOnce()
{
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("cannot make a pipe for the start-up row");
    // The child writes to the same output streams, so pending text goes out first and stays ahead
    // of the child's.
    std::cout.flush();
    std::cerr.flush();
    const double wall0 = WallClockSeconds();
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("cannot start a process for the start-up row");
    if (child == 0) {
        close(fds[0]);
        const std::string app = CBenchGameFolder::AppPath();
        // The write end stays open across exec, and its number travels as text for the child to
        // parse.
        const std::string fd = std::to_string(fds[1]);
        execl(app.c_str(), app.c_str(), kChildOption, fd.c_str(), static_cast<char*>(nullptr));
        // Reached only when exec failed; the parent then sees a non-zero status and throws.
        _exit(127);
    }
    // The parent's own copy of the write end has to go, or the read loop below would never see the
    // end of the pipe.
    close(fds[1]);
    std::string report;
    char buffer[64];
    // Reading goes on until the last write end is closed, normally by the child's exit, so a
    // report arriving in pieces is still gathered whole.
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, std::size_t(n));
    const double wall = WallClockSeconds() - wall0;
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (report.empty() || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the game did not reach its first frame (see the log)");
    return {wall, std::strtod(report.c_str(), nullptr)};
}

double MedianOf(std::vector<double> values)
{
    return Median(std::move(values));
}

} // namespace

int RunFirstFrameChild(int argc, char** argv)
{
    if (argc != 3 || std::string(argv[1]) != kChildOption)
        return -1;
    const int fd = std::atoi(argv[2]);
    // The frame runs only if the engine started; either failure exits without a report.
    if (velmar::StartEngine(argv[0]) != 0 || velmar::RunFrame() != 0)
        return 1;
    std::ostringstream report;
    // 17 significant digits let the parent's strtod recover the same double.
    report.precision(17);
    report << ProcessCpuSeconds() << '\n';
    const std::string text = report.str();
    const bool written = write(fd, text.data(), text.size()) == ssize_t(text.size());
    // The measurement ends here; the shut-down is not part of it, and the process's end closes
    // the window all the same.
    std::cout.flush();
    _exit(written ? 0 : 1);
}

std::vector<SBenchResult> RunStartupRows(const std::string& filter, int repetitions)
{
    const std::string name = "Start-up to the first frame";
    if (name.find(filter) == std::string::npos)
        return {};
    std::cerr << "velmar-bench: " << name << "\n";
    CBenchGameFolder folder;
    // The first start of each reads the files and the GL driver from the disk (or its cache): kept
    // apart, for the notes.
    folder.SetStartupScript("");
    const SBenchTimes first = StartOnce();
    folder.SetStartupScript(kWindowOnly);
    // This start's times are dropped; it only warms up the second variant.
    StartOnce();

    std::vector<double> demoWall, demoCpu, windowWall, windowCpu;
    for (int i = 0; i < repetitions; ++i) {
        for (int k = 0; k < 2; ++k) {
            // The order alternates: round 0 runs the demo first, round 1 the window-only script
            // first.
            const bool demo = (i + k) % 2 == 0;
            folder.SetStartupScript(demo ? "" : kWindowOnly);
            const SBenchTimes t = StartOnce();
            (demo ? demoWall : windowWall).push_back(t.wall);
            (demo ? demoCpu : windowCpu).push_back(t.cpu);
        }
    }
    std::ostringstream remark;
    remark << "a process each, from before it is made; the very first: " << std::fixed << std::setprecision(1)
           << first.wall * 1e3 << " ms";
    return {SBenchResult{name, "the demo: a new process, `StartEngine`, first `RunFrame`",
                         "a startup.lua that only calls `SetVideoMode`",
                         {MedianOf(demoWall), MedianOf(demoCpu)},
                         {MedianOf(windowWall), MedianOf(windowCpu)},
                         repetitions,
                         remark.str()}};
}
