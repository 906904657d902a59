#pragma once

#include "core/Input.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The recording file of a play-through (velmar --record / --replay): a header, then the frames'
// clock readings and input, the world's checksums every so many frames, and an end. The layout is
// described for people in docs/formats.md; this pair is the one place that reads and writes it.

// The start of a recording: what must match for a replay to mean anything, and what the recorded
// run drew its chance from.
struct SRecordingHeader
{
    static constexpr std::uint16_t kFormatVersion = 1;
    std::uint16_t formatVersion = kFormatVersion;
    std::string engineVersion;      // as velmar --version names it
    std::uint64_t scriptChecksum = 0; // FNV-1a of startup.lua's bytes
    std::uint32_t cSeed = 1;        // srand's seed (also math.random's, which draws from rand)
    std::uint32_t odeSeed = 0;      // dRandSetSeed's
    std::int64_t epoch = 0;         // os.time() at the clock's 0, in seconds
};

// The world as one frame left it: a checksum over everything, and one per object or entity, in the
// world's fixed order, so that a replay can name the first thing that differs.
struct SWorldCheck
{
    std::uint64_t sum = 0;
    std::vector<std::uint32_t> items;
};

// One recorded frame: the clock reading its clock step took and what its poll took.
struct SRecordedFrame
{
    std::uint32_t ticks = 0;
    bool reload = false; // the game was reloaded at the start of this frame
    SInputFrame input;
};

// Writes a recording to a file as the run goes. Frames and checks are kept in memory and written
// out at each check and at Finish, so a run that dies loses a second or so of it.
class CRecordingWriter
{
public:
    CRecordingWriter() = default;
    ~CRecordingWriter();
    CRecordingWriter(const CRecordingWriter&) = delete;
    CRecordingWriter& operator=(const CRecordingWriter&) = delete;

    // Creates (or empties) path and writes header; false with *why (naming the file) when it cannot.
    bool Open(const std::string& path, const SRecordingHeader& header, std::string* why);
    // Adds the next frame.
    void AddFrame(const SRecordedFrame& frame);
    // Adds the world's check after frame (0: after the start-up script) and writes what is held.
    void AddCheck(std::uint32_t frame, const SWorldCheck& check);
    // Ends the recording after frames frames and closes the file; false with *why when any write
    // failed on the way (the file is then not a whole recording).
    bool Finish(std::uint32_t frames, std::string* why);
    bool IsOpen() const { return m_file != nullptr; }

private:
    void WriteHeld();

    std::FILE* m_file = nullptr;
    std::string m_path;
    std::string m_held;
    std::uint32_t m_lastTicks = 0;
    int m_lastMouseX = 0, m_lastMouseY = 0;
    bool m_failed = false;
};

// Reads a recording held in memory. Open checks the whole of it before anything is used, so a
// truncated, corrupted or foreign file is refused at once; the records are then taken in order.
class CRecordingReader
{
public:
    // What comes next.
    enum class ERecord { Frame, Check, End };

    // Takes bytes and checks every record; false with *why (one line, without the file's name) when
    // they are not a whole recording of this format.
    bool Open(std::vector<std::uint8_t> bytes, std::string* why);
    // Reads the file at path (at most kMaxFileSize bytes) and opens it; false with *why naming the file.
    bool OpenFile(const std::string& path, std::string* why);
    const SRecordingHeader& GetHeader() const { return m_header; }
    // How many frames the recording holds.
    std::uint32_t GetFrameCount() const { return m_frames; }

    // The kind of the next record (End once everything is taken).
    ERecord Peek() const;
    // Takes the next record when it is a frame; false otherwise (nothing is taken).
    bool NextFrame(SRecordedFrame* frame);
    // Takes the next record when it is a check; false otherwise. *frame is the frame it follows.
    bool NextCheck(std::uint32_t* frame, SWorldCheck* check);

    static constexpr std::size_t kMaxFileSize = std::size_t(1) << 30;

private:
    std::vector<std::uint8_t> m_bytes;
    SRecordingHeader m_header;
    std::size_t m_at = 0; // the next record's offset
    std::size_t m_recordsAt = 0;
    std::uint32_t m_frames = 0;
    std::uint32_t m_lastTicks = 0;
    int m_lastMouseX = 0, m_lastMouseY = 0;
};
