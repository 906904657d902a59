#pragma once

#include <cstddef>

// Standard output as the engine's console: the log's echo, the scripts' prints and the
// engine's debugging lines all pass through the C stream stdout (std::cout writes through to
// it), in one buffer the console owns. A terminal gets each line as it is printed; a file or a
// pipe gets them in one write per frame. Whatever the destination, no line is lost when the
// process dies from a fault.
class CConsole
{
public:
    // The process-wide console; lives until process exit.
    static CConsole& Get();

    // Gives stdout its buffer and mode (line by line to a terminal, else fully buffered) and
    // makes the fault signals write what it holds before the process dies. Call once, first
    // thing in the process, before anything is printed; later calls do nothing.
    void Open();
    // Writes what the console holds (the frame's console step, the end of start-up).
    void Flush();
    // For work that may run long without reaching a Flush (a script stuck in a loop): writes what
    // the console holds when no Flush has run since the previous call. Called at a steady pace,
    // it leaves a frame's single write alone and keeps a stalled frame's lines coming.
    void KeepFlowing();

    // The size of the buffer the console owns.
    static constexpr std::size_t kBufferSize = 1 << 16;

private:
    CConsole() = default;

    bool m_open = false;
    unsigned long m_flushes = 0;
    unsigned long m_flushesSeen = 0;
};
