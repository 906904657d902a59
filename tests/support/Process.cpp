#include "support/Process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test {

SProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                          const std::vector<std::string>& environment,
                          std::chrono::milliseconds timeout,
                          const std::function<int(const std::string&)>& onOutput)
{
    SProcessResult result;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return result;

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::dup2(pipeFds[1], STDERR_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        for (const std::string& entry : environment)
            ::putenv(const_cast<char*>(entry.c_str()));
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool open = true;
    while (open) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            ::kill(pid, SIGKILL);
            break;
        }
        pollfd fd{pipeFds[0], POLLIN, 0};
        const int ready = ::poll(&fd, 1, static_cast<int>(std::min<long>(left.count(), 100)));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
        if (got <= 0) {
            open = false;
            continue;
        }
        result.output.append(buffer, static_cast<std::size_t>(got));
        if (onOutput) {
            if (const int signal = onOutput(result.output))
                ::kill(pid, signal);
        }
    }
    ::close(pipeFds[0]);

    int status = 0;
    ::waitpid(pid, &status, 0);
    result.exited = WIFEXITED(status);
    result.status = result.exited ? WEXITSTATUS(status) : -1;
    return result;
}

SProcessResult RunUntilOutput(const std::string& program, const std::vector<std::string>& environment,
                              const std::string& marker, int signal, std::chrono::milliseconds timeout,
                              bool* sent)
{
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
