/*
 * Runs the groups of rows that draw in a forked child process and brings their results back as
 * text. The child runs the frame, animation, start-up and paced groups in turn, makes one line of
 * each result and writes them all to a pipe at its end. The parent reads the pipe until it closes,
 * waits for the child, and parses the lines only if it exited with 0, so a failure gives an
 * exception instead of partial results.
 */
#include "DisplayRows.h"

#include "AnimationRows.h"
#include "FrameRows.h"
#include "PacedRows.h"
#include "StartupRows.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <sstream>
#include <stdexcept>

namespace {

// Fields of a result on one line, separated by a character no name or remark holds.
constexpr char kSeparator = '\x1f';

std::string Serialize(const SBenchResult& r)
{
    std::ostringstream line;
    // Seventeen significant digits bring a double through text unchanged. Deserialize reads the
    // fields by position, so their order must change in both functions together.
    line.precision(17);
    line << r.row << kSeparator << r.subject << kSeparator << r.reference << kSeparator << r.subjectTimes.wall
         << kSeparator << r.subjectTimes.cpu << kSeparator << r.referenceTimes.wall << kSeparator
         << r.referenceTimes.cpu << kSeparator << r.repetitions << kSeparator << r.remark << '\n';
    return line.str();
}

SBenchResult Deserialize(const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, kSeparator);)
        fields.push_back(field);
    // std::getline yields no field after a trailing separator, so a result with an empty remark
    // splits into 8 fields instead of 9.
    if (fields.size() == 8)
        fields.emplace_back();
    if (fields.size() != 9)
        throw std::runtime_error("the rows that draw sent a garbled result");
    SBenchResult r;
    r.row = fields[0];
    r.subject = fields[1];
    r.reference = fields[2];
    r.subjectTimes = {std::stod(fields[3]), std::stod(fields[4])};
    r.referenceTimes = {std::stod(fields[5]), std::stod(fields[6])};
    r.repetitions = std::stoi(fields[7]);
    r.remark = fields[8];
    return r;
}

// The child's work: every group that draws, each starting and stopping the engine itself.
std::string RunInChild(const std::string& filter, int repetitions)
{
    std::string out;
    for (const SBenchResult& result : RunFrameRows(filter, repetitions))
        out += Serialize(result);
    for (const SBenchRow& row : MakeAnimationRows()) {
        // These rows arrive unfiltered, unlike the results of the other groups, so the filter is
        // applied here.
        if (row.name.find(filter) == std::string::npos)
            continue;
        std::cerr << "velmar-bench: " << row.name << "\n";
        out += Serialize(RunBenchRow(row, repetitions));
    }
    for (const SBenchResult& result : RunStartupRows(filter, repetitions))
        out += Serialize(result);
    for (const SBenchResult& result : RunPacedRows(filter, repetitions))
        out += Serialize(result);
    return out;
}

} // namespace

std::vector<SBenchResult> RunDisplayRows(const std::string& filter, int repetitions)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        std::cerr << "velmar-bench: no X display, so the rows that draw (frame, animation, start-up) are left out;"
                     " scripts/bench starts a virtual one\n";
        return {};
    }
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("cannot make a pipe for the rows that draw");
    // Text still buffered at the fork would be copied into the child and printed twice.
    std::cout.flush();
    std::cerr.flush();
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("cannot start the process for the rows that draw");
    if (child == 0) {
        close(fds[0]);
        int status = 0;
        try {
            std::cerr << "velmar-bench: the rows that draw, in process " << getpid() << "\n";
            const std::string out = RunInChild(filter, repetitions);
            status = write(fds[1], out.data(), out.size()) == ssize_t(out.size()) ? 0 : 1;
        } catch (const std::exception& error) {
            std::cerr << "velmar-bench: " << error.what() << "\n";
            status = 1;
        }
        std::cout.flush();
        std::cerr.flush();
        // _exit skips the exit handlers and static destructors inherited from the parent, and
        // flushes nothing itself, hence the flushes above.
        _exit(status);
    }
    // As long as the parent holds a write end of its own, read never returns 0 and the loop below
    // would not end.
    close(fds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0)
            break;
        text.append(buffer, std::size_t(n));
    }
    close(fds[0]);
    int status = 0;
    // The wait comes after the pipe is drained: a child with more output than the pipe holds
    // blocks in write until it is read.
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the rows that draw failed (see the log)");
    std::vector<SBenchResult> results;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        results.push_back(Deserialize(line));
    return results;
}
