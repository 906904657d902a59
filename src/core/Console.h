#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

    // Writes text to standard output, as the log's echo and the scripts' prints do, and keeps each
    // line it completes among the recent lines (the in-game console shows them). Other writes to
    // stdout reach the output but not the recent lines.
    void Write(std::string_view text);
    // How many recent lines are kept: the oldest goes when one more comes.
    static constexpr std::size_t kRecentLines = 128;
    // A longer line is kept cut to this many bytes (before a UTF-8 character that would straddle it).
    static constexpr std::size_t kRecentLineBytes = 512;
    // How many recent lines are kept now, at most kRecentLines.
    std::size_t GetRecentLineCount() const;
    // A recent line without its line end, 0 the oldest kept; valid until the next Write. An index
    // past the count gives "".
    std::string_view GetRecentLine(std::size_t index) const;
    // How many lines Write has completed since the process started: a reader that saw this number
    // knows whether anything new came.
    std::uint64_t GetLinesWritten() const { return m_linesWritten; }

private:
    CConsole() = default;
    // Appends text (holding no line end) to the line being written, cut at kRecentLineBytes.
    void AddToLine(std::string_view text);
    // The line being written is complete: it becomes the newest recent line.
    void EndLine();

    // A ring: the newest line is at (m_firstRecent + count - 1) % kRecentLines. The strings keep
    // their storage as the ring turns, so a steady flow of lines allocates nothing.
    std::array<std::string, kRecentLines> m_recent;
    std::size_t m_firstRecent = 0;
    std::string m_line;
    bool m_lineCut = false; // m_line is full: the rest of the line is dropped
    std::uint64_t m_linesWritten = 0;

    bool m_open = false;
    unsigned long m_flushes = 0;
    unsigned long m_flushesSeen = 0;
};
