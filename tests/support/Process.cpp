/*
 * Runs a program as a child process and reports its output and how it ended. The runners fork with
 * the child's output on a pipe or a pseudo-terminal; the child goes into Exec, while the parent
 * hands its end to Supervise, which reads it, closes it and waits for the child. RunUntilOutput is
 * RunProcess with a callback that looks for a marker.
 */
#include "support/Process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace test {

namespace {

// In the child: the environment entries added, then program run with args; never returns.
[[noreturn]] void Exec(const std::string& program, const std::vector<std::string>& args,
                       const std::vector<std::string>& environment)
{
    // putenv keeps the pointer instead of copying the text, so the entries must stay alive until
    // execv replaces the process.
    for (const std::string& entry : environment)
        ::putenv(const_cast<char*>(entry.c_str()));
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    // execv finds the end of the list by this null. It returns only on failure, and _exit then
    // ends the child without running the exit handlers or flushing the stdio buffers inherited
    // from the parent.
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
}

// Gathers what the child pid writes to fd until it closes (a terminal's end reads as an error),
// then waits for the child.
SProcessResult Supervise(pid_t pid, int fd, std::chrono::milliseconds timeout,
                         const std::function<int(const std::string&)>& onOutput)
{
    SProcessResult result;
    // The steady clock is unaffected by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool open = true;
    while (open) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Leaving by break still reaches the close and waitpid below, so the killed child is
        // reaped.
        if (left.count() <= 0) {
            result.timedOut = true;
            ::kill(pid, SIGKILL);
            break;
        }
        pollfd poller{fd, POLLIN, 0};
        // Waits at most 100 ms a turn: with 250 ms left, a silent child is polled for about 100,
        // 100 and 50 ms before the deadline check ends the loop.
        const int ready = ::poll(&poller, 1, static_cast<int>(std::min<long>(left.count(), 100)));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            open = false;
            continue;
        }
        result.output.append(buffer, static_cast<std::size_t>(got));
        if (onOutput) {
            // The callback gets the whole output so far, so a text split between two reads is
            // still found.
            if (const int signal = onOutput(result.output))
                ::kill(pid, signal);
        }
    }
    ::close(fd);

    int status = 0;
    ::waitpid(pid, &status, 0);
    result.exited = WIFEXITED(status);
    result.status = result.exited ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
}

} // namespace

SProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                          const std::vector<std::string>& environment,
                          std::chrono::milliseconds timeout,
                          const std::function<int(const std::string&)>& onOutput)
{
    int pipeFds[2];
    // The default result reads as a child that did not exit, with status -1.
    if (::pipe(pipeFds) != 0)
        return {};

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::dup2(pipeFds[1], STDERR_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        Exec(program, args, environment);
    }
    ::close(pipeFds[1]);
    // The parent's write end must be closed by now: while it stays open, read cannot report the
    // end of the pipe.
    return Supervise(pid, pipeFds[0], timeout, onOutput);
}

SProcessResult RunProcessOnTerminal(const std::string& program, const std::vector<std::string>& args,
                                    const std::vector<std::string>& environment,
                                    std::chrono::milliseconds timeout,
                                    const std::function<int(const std::string&)>& onOutput)
{
    // Raw mode keeps the terminal from turning "\n" into "\r\n".
    termios raw{};
    ::cfmakeraw(&raw);
    int terminal = -1;
    const pid_t pid = ::forkpty(&terminal, nullptr, &raw, nullptr);
    if (pid < 0)
        return {};
    if (pid == 0)
        Exec(program, args, environment);
    return Supervise(pid, terminal, timeout, onOutput);
}

SProcessResult RunUntilOutput(const std::string& program, const std::vector<std::string>& environment,
                              const std::string& marker, int signal, std::chrono::milliseconds timeout,
                              bool* sent)
{
    // The marker stays in the gathered output, so this flag keeps later calls from sending the
    // signal again.
    bool signalled = false;
    SProcessResult result = RunProcess(program, {}, environment, timeout, [&](const std::string& output) {
        if (signalled || output.find(marker) == std::string::npos)
            return 0;
        signalled = true;
        return signal;
    });
    if (sent)
        *sent = signalled;
    return result;
}

} // namespace test
