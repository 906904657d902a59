#pragma once

#include "app/Recording.h"

#include <cstdint>
#include <string>

// A recorded or replayed run (velmar --record FILE / --replay FILE). Recording writes, for every
// frame, the clock reading and the input the frame used, and every kCheckEvery frames the world's
// checksum. A replay feeds the frames the recorded readings and input instead of live ones, as
// fast as frames draw, and compares the checksums: the first that differs stops it. Either holds
// every clock a script or the engine reads to the frame's reading and seeds the random generators
// from the recording. A run that does neither leaves all of this alone.
class CPlayThrough
{
public:
    static constexpr std::uint32_t kCheckEvery = 60;

    // The process-wide play-through; lives until process exit.
    static CPlayThrough& Get();

    // Starts recording into recordFile or replaying replayFile (at most one is not empty; both
    // empty: a live run, and every other call does nothing). Call once the engine has started and
    // before startup.lua runs. A replay reads and checks the whole recording first and refuses one
    // of another engine version or another startup.lua. 0, or -1 with *why (one line).
    int Begin(const std::string& recordFile, const std::string& replayFile, std::string* why);
    bool IsRecording() const { return m_mode == EMode::Record; }
    bool IsReplaying() const { return m_mode == EMode::Replay; }

    // After startup.lua: the first check (frame 0).
    void AfterStartup();
    // Before a frame, where reloads happen: a replay asks for the reload its next frame recorded.
    void BeforeFrame();
    // A reload happened before this frame: the recording says so with the frame.
    void NoteReload() { m_current.reload = true; }
    // The clock step: waits for the frame as the frame-rate limit says and reads the clock, or,
    // replaying, takes the next recorded frame and its reading without waiting.
    void ReadClock();
    // The input step's poll: live (and recorded) or recorded; 0, or -1 when the game is to end, as
    // CInput::Poll.
    int Poll();
    // The frame's last step: the check every kCheckEvery frames; a replay that differs asks the
    // game to end, as does one that has played its last recorded frame.
    void EndFrame();
    // After the frame loop: the last check and the end of the recording; a replay compares what is
    // left. 0, or 1 (said on standard error and in the log) when the replay diverged, ended before
    // the recording did (unless toTheEnd is false: a replay stopped on purpose) or the recording
    // could not be written whole. Ends the play-through.
    int Finish(bool toTheEnd = true);

    // The frames this run has begun.
    std::uint32_t GetFrame() const { return m_frame; }

private:
    enum class EMode { Live, Record, Replay };

    CPlayThrough() = default;
    // Compares the world with a recorded check of frame; false (said, and the game asked to end)
    // when it differs.
    bool Compare(std::uint32_t frame, const SWorldCheck& recorded);
    void Diverged(const std::string& why);

    EMode m_mode = EMode::Live;
    CRecordingWriter m_writer;
    CRecordingReader m_reader;
    SRecordedFrame m_current;
    bool m_taken = false; // a replay has taken the next frame before its clock step
    SWorldCheck m_recordedCheck;
    std::uint32_t m_frame = 0;
    std::uint32_t m_lastChecked = 0;
    bool m_diverged = false;
    std::string m_failure;
};
