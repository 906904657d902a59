// Design notes.
//
// When lines are written. To a terminal, each line as it is printed (line buffering): someone is
// watching. To a file or a pipe, the frame's lines in one write at the frame's console step, so
// that a line printed on a draw path costs no system call of its own; also at the end of the
// start-up script (its lines come before the first frame), when the buffer fills, and at exit.
//
// A script stuck in a loop. A terminal shows its lines as they come. For a file or a pipe the
// script host calls KeepFlowing from a Lua count hook (every few million instructions): a
// start-up script or a frame that runs that long without reaching its flush has its lines
// written, a frame that ends reaches its console step first and keeps its one write. Start-up is
// not simply line-buffered on a pipe: stdio's mode may only be set before the first output, and a
// stuck event handler in a frame raises the same question, which the hook answers as well.
//
// A fault. stdout's buffer is one the console owns (setvbuf), so the fault handler writes the
// bytes stdio holds straight from it with write(2) instead of calling fflush, which takes the
// stream's lock (the faulting code may hold it) and is not safe in a signal handler. It learns
// how many from __fpending, which reads two of the stream's pointers and takes no lock; stdio
// keeps held bytes at the start of its buffer, since every write empties it. The count is capped
// at the buffer's size: a fault inside stdio itself can at worst cut or repeat part of a line,
// never read outside the buffer. The handler then puts back the action it replaced (the default,
// or a sanitizer's report) and raises the signal again when it was sent (kill, abort); a fault
// re-runs its instruction under that action. The process ends as it would have, by the same
// signal. SIGKILL cannot be caught (a terminal still has every line); SIGINT and SIGTERM are quit
// signals that end the frame loop normally, and exit writes the rest.
//
// The recent lines. What the game shows in its in-game console is what passed through Write: the
// log's echo and what scripts print. The engine's other writes to stdout (printf, std::cout's
// debugging lines outside quiet mode) are not taken apart: catching every byte would mean reading
// the stdio buffer behind glibc's back or replacing stdout. The tap costs a copy of each line into
// a ring of strings that keep their storage, and nothing when nobody prints.

#include "core/Console.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <stdio_ext.h>
#include <unistd.h>

namespace {

char s_buffer[CConsole::kBufferSize];

// The signals a fault raises: the processor's, and abort (failed assertions, std::terminate).
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction s_replaced[sizeof kFaultSignals / sizeof kFaultSignals[0]];

// Only write(2), __fpending, sigaction and raise: a signal handler may have interrupted anything.
void WriteHeldLines()
{
    std::size_t held = __fpending(stdout);
    if (held > sizeof s_buffer)
        held = sizeof s_buffer;
    const char* at = s_buffer;
    while (held > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, at, held);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        at += written;
        held -= std::size_t(written);
    }
}

extern "C" void OnFaultSignal(int signal, siginfo_t* info, void*)
{
    const int savedErrno = errno;
    WriteHeldLines();
    for (std::size_t i = 0; i < sizeof kFaultSignals / sizeof kFaultSignals[0]; ++i)
        if (kFaultSignals[i] == signal)
            sigaction(signal, &s_replaced[i], nullptr);
    // A signal sent by a process (kill, raise, abort) does not come back by itself.
    if (info == nullptr || info->si_code <= 0)
        raise(signal);
    errno = savedErrno;
}

} // namespace

CConsole& CConsole::Get()
{
    // Never destroyed: lines are printed until the very end of the process.
    static CConsole* console = new CConsole;
    return *console;
}

void CConsole::Open()
{
    if (m_open)
        return;
    m_open = true;
    const bool terminal = ::isatty(STDOUT_FILENO) != 0;
    std::setvbuf(stdout, s_buffer, terminal ? _IOLBF : _IOFBF, sizeof s_buffer);

    struct sigaction action {};
    action.sa_sigaction = OnFaultSignal;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < sizeof kFaultSignals / sizeof kFaultSignals[0]; ++i)
        sigaction(kFaultSignals[i], &action, &s_replaced[i]);
}

void CConsole::Flush()
{
    std::cout.flush();
    std::fflush(stdout);
    ++m_flushes;
}

void CConsole::KeepFlowing()
{
    if (m_flushes == m_flushesSeen)
        Flush();
    m_flushesSeen = m_flushes;
}

void CConsole::Write(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    for (std::size_t end; (end = text.find('\n')) != std::string_view::npos; text.remove_prefix(end + 1)) {
        AddToLine(text.substr(0, end));
        EndLine();
    }
    AddToLine(text);
}

void CConsole::AddToLine(std::string_view text)
{
    if (m_lineCut)
        return;
    std::size_t room = kRecentLineBytes - m_line.size();
    if (text.size() > room) {
        // Never half a character: back up to the first byte of the one that straddles the limit.
        while (room > 0 && (static_cast<unsigned char>(text[room]) & 0xC0) == 0x80)
            --room;
        text = text.substr(0, room);
        m_lineCut = true;
    }
    m_line.append(text);
}

void CConsole::EndLine()
{
    std::size_t count = m_linesWritten < kRecentLines ? std::size_t(m_linesWritten) : kRecentLines;
    if (count == kRecentLines) {
        m_firstRecent = (m_firstRecent + 1) % kRecentLines;
        --count;
    }
    // Swapped, not copied: the ring's old string becomes the next line's storage.
    m_recent[(m_firstRecent + count) % kRecentLines].swap(m_line);
    m_line.clear();
    m_lineCut = false;
    ++m_linesWritten;
}

std::size_t CConsole::GetRecentLineCount() const
{
    return m_linesWritten < kRecentLines ? std::size_t(m_linesWritten) : kRecentLines;
}

std::string_view CConsole::GetRecentLine(std::size_t index) const
{
    if (index >= GetRecentLineCount())
        return {};
    return m_recent[(m_firstRecent + index) % kRecentLines];
}
