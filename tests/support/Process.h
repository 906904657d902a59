#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace test {

// What a finished child process left behind.
struct SProcessResult
{
    bool exited = false;   // ended through exit(), not a signal
    int status = -1;       // its exit status
    int signal = 0;        // the signal that ended it; 0 when it exited
    bool timedOut = false; // killed because it ran past the time limit
    std::string output;    // standard output and standard error, interleaved
};

// Runs program with args in the working directory, with extra "NAME=value" entries added to
// the environment. onOutput sees the output gathered so far whenever more arrives and may
// return a signal number to send the child (0 for none). A child still running at timeout
// is killed.
SProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                          const std::vector<std::string>& environment,
                          std::chrono::milliseconds timeout,
                          const std::function<int(const std::string&)>& onOutput = {});

// Runs program like RunProcess, with its standard output and standard error on a pseudo-terminal
// in raw mode: what it writes arrives as written, and it finds that it writes to a terminal.
SProcessResult RunProcessOnTerminal(const std::string& program, const std::vector<std::string>& args,
                                    const std::vector<std::string>& environment,
                                    std::chrono::milliseconds timeout,
                                    const std::function<int(const std::string&)>& onOutput = {});

// Runs program like RunProcess and sends it signal once its output holds marker; sent tells
// whether that happened.
SProcessResult RunUntilOutput(const std::string& program, const std::vector<std::string>& environment,
                              const std::string& marker, int signal, std::chrono::milliseconds timeout,
                              bool* sent);

} // namespace test
