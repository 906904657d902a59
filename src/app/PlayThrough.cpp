// Design notes.
//
// What a replay must see the same. The world changes only through the script, the physics and the
// input, so a replay is exact when every frame gets the recorded clock reading and input, and the
// random generators start from the recorded seeds; everything else the engine does already
// follows the order the game did things in (the world and entity lists, ODE's lists, the handle
// registry), never addresses or hashes. Clocks read between frames (a weapon's fire time,
// os.time and os.clock in a script) read the frame's reading in both runs, and voices end on the
// engine's clock rather than when the device has played them out, as a script can see a voice end.
//
// Seeds. A live run starts the C library's generator at its default (1) and ODE's at 0; a recorded
// run does the same and says so in the header, so a recording plays as the game plays.
//
// How a replay ends. When the recording ran out of frames the replay asks the game to end after
// its last one, which is where the recorded run ended (a quit seen at a poll is itself recorded).
// A replay that ends before that (a signal, the window's close, the game quitting sooner) did not
// show that the recording replays, so it fails too. Live input is thrown away while replaying, but
// for the window's close.

#include "app/PlayThrough.h"

#include "app/GameReload.h"
#include "app/WorldChecksum.h"
#include "core/Input.h"
#include "core/Log.h"
#include "core/Timer.h"
#include "core/Version.h"
#include "physics/PhysicsWorld.h"
#include "script/ScriptLibraries.h"
#include "script/ScriptSystem.h"
#include "sound/SoundEngine.h"
#include "vfs/File.h"
#include "vfs/FileSystem.h"

#include <lua.hpp>
#include <ode/ode.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace {

std::uint64_t StartupScriptChecksum()
{
    std::string text;
    try {
        std::unique_ptr<CFile> file = CFileSystem::Get().OpenUnique("startup.lua");
        if (!file || file->ReadAll(text) != 0)
            text.clear();
    } catch (const CFileOpenError&) {
        text.clear();
    }
    std::uint64_t sum = 14695981039346656037ull;
    for (const unsigned char c : text) {
        sum ^= c;
        sum *= 1099511628211ull;
    }
    return sum;
}

// The world as a check sees it, after a full collection: entities nothing reaches any more go
// at a time that follows the script's memory, not its play (see WorldChecksum.cpp).
SWorldCheck CollectAndCheckWorld()
{
    if (lua_State* L = CScriptSystem::Get().GetState())
        lua_gc(L, LUA_GCCOLLECT, 0);
    return CheckWorld();
}

} // namespace

CPlayThrough& CPlayThrough::Get()
{
    static CPlayThrough playThrough;
    return playThrough;
}

int CPlayThrough::Begin(const std::string& recordFile, const std::string& replayFile, std::string* why)
{
    m_mode = EMode::Live;
    m_frame = 0;
    m_lastChecked = 0;
    m_diverged = false;
    m_taken = false;
    m_current = {};
    m_failure.clear();
    if (recordFile.empty() && replayFile.empty())
        return 0;

    SRecordingHeader header;
    if (!replayFile.empty()) {
        if (!m_reader.OpenFile(replayFile, why))
            return -1;
        header = m_reader.GetHeader();
        if (header.engineVersion != kEngineVersion) {
            *why = "the recording " + replayFile + " was made by velmar " + header.engineVersion + ", this is velmar " +
                   kEngineVersion + ": it cannot be replayed";
            return -1;
        }
        if (header.scriptChecksum != StartupScriptChecksum()) {
            *why = "the recording " + replayFile + " is of another game: this game's startup.lua is not the one recorded";
            return -1;
        }
        m_mode = EMode::Replay;
        CLog::Get().Message("Replaying " + replayFile + ": " + std::to_string(m_reader.GetFrameCount()) + " frames");
    } else {
        header.engineVersion = kEngineVersion;
        header.scriptChecksum = StartupScriptChecksum();
        header.epoch = std::int64_t(std::time(nullptr)) - std::int64_t(CTimer::Get().GetCurrentTicks() / 1000);
        if (!m_writer.Open(recordFile, header, why))
            return -1;
        m_mode = EMode::Record;
        CLog::Get().Message("Recording the play-through into " + recordFile);
    }
    std::srand(header.cSeed);
    dRandSetSeed(header.odeSeed);
    CTimer::Get().HoldToFrames(true);
    SetScriptFrameClock(true, header.epoch);
    if (lua_State* L = CScriptSystem::Get().GetState())
        ApplyScriptFrameClock(L);
    CSoundEngine::Get().SetClockTimed(true);
    return 0;
}

void CPlayThrough::AfterStartup()
{
    if (m_mode == EMode::Record) {
        m_writer.AddCheck(0, CollectAndCheckWorld());
    } else if (m_mode == EMode::Replay) {
        std::uint32_t frame = 0;
        if (m_reader.NextCheck(&frame, &m_recordedCheck) && frame == 0)
            Compare(0, m_recordedCheck);
    }
}

void CPlayThrough::ReadClock()
{
    CTimer& timer = CTimer::Get();
    if (m_mode != EMode::Replay) {
        timer.WaitForNextFrame();
        timer.Update();
        if (m_mode == EMode::Record) {
            ++m_frame;
            m_current.ticks = timer.GetTicks();
        }
        return;
    }
    ++m_frame;
    if (!m_taken && !m_reader.NextFrame(&m_current)) {
        // Only a replay that went on past its end gets here; EndFrame ends it before.
        m_current = {};
        m_current.ticks = timer.GetTicks();
        m_current.input.events.push_back({SInputFrame::EEvent::Quit});
    }
    m_taken = false;
    timer.Update(m_current.ticks);
}

void CPlayThrough::BeforeFrame()
{
    if (m_mode != EMode::Replay || m_taken)
        return;
    m_taken = m_reader.NextFrame(&m_current);
    if (m_taken && m_current.reload)
        velmar::RequestReload();
}

int CPlayThrough::Poll()
{
    CInput& input = CInput::Get();
    switch (m_mode) {
    case EMode::Live:
        return input.Poll();
    case EMode::Record: {
        const int polled = input.Poll();
        m_current.input = input.GetLastFrame();
        m_writer.AddFrame(m_current);
        m_current.reload = false;
        return polled;
    }
    case EMode::Replay:
        input.DiscardLiveEvents();
        return input.PollFrom(m_current.input);
    }
    return 0;
}

void CPlayThrough::EndFrame()
{
    if (m_mode == EMode::Record && m_frame % kCheckEvery == 0) {
        m_writer.AddCheck(m_frame, CollectAndCheckWorld());
        m_lastChecked = m_frame;
    } else if (m_mode == EMode::Replay) {
        std::uint32_t frame = 0;
        if (m_reader.Peek() == CRecordingReader::ERecord::Check && m_reader.NextCheck(&frame, &m_recordedCheck) &&
            !Compare(frame, m_recordedCheck))
            return;
        if (m_reader.Peek() == CRecordingReader::ERecord::End)
            CInput::Get().RequestQuit();
    }
}

int CPlayThrough::Finish(bool toTheEnd)
{
    const EMode mode = m_mode;
    m_mode = EMode::Live;
    CTimer::Get().HoldToFrames(false);
    SetScriptFrameClock(false, 0);
    CSoundEngine::Get().SetClockTimed(false);
    if (mode == EMode::Record) {
        if (m_frame != m_lastChecked)
            m_writer.AddCheck(m_frame, CollectAndCheckWorld());
        std::string why;
        if (!m_writer.Finish(m_frame, &why)) {
            CLog::Get().Error(why);
            std::fprintf(stderr, "velmar: %s\n", why.c_str());
            return 1;
        }
        CLog::Get().Message("Recorded " + std::to_string(m_frame) + " frames");
        return 0;
    }
    if (mode != EMode::Replay)
        return 0;
    if (!m_diverged && toTheEnd) {
        std::uint32_t frame = 0;
        if (m_reader.Peek() == CRecordingReader::ERecord::Check && m_reader.NextCheck(&frame, &m_recordedCheck))
            Compare(frame, m_recordedCheck);
    }
    if (!m_diverged && toTheEnd && m_reader.Peek() != CRecordingReader::ERecord::End)
        Diverged("replay diverged at frame " + std::to_string(m_frame) + ": the game ended there, the recording goes on to frame " +
                 std::to_string(m_reader.GetFrameCount()));
    if (m_diverged) {
        std::fprintf(stderr, "velmar: %s\n", m_failure.c_str());
        return 1;
    }
    CLog::Get().Message("Replayed " + std::to_string(m_frame) + " frames: the world matched the recording at every check");
    return 0;
}

bool CPlayThrough::Compare(std::uint32_t frame, const SWorldCheck& recorded)
{
    const SWorldCheck now = CollectAndCheckWorld();
    CLog::Get().Message("Replay check at frame " + std::to_string(frame) + ": " + std::to_string(now.sum));
    if (now.sum == recorded.sum && now.items == recorded.items)
        return true;
    std::size_t first = 0;
    while (first < now.items.size() && first < recorded.items.size() && now.items[first] == recorded.items[first])
        ++first;
    std::string what;
    if (first < now.items.size() && first < recorded.items.size())
        what = DescribeWorldItem(first) + " differs";
    else if (now.items.size() > recorded.items.size())
        what = DescribeWorldItem(first) + " was not in the recorded world";
    else
        what = "the recorded world had " + std::to_string(recorded.items.size() - now.items.size()) + " more things";
    Diverged("replay diverged at frame " + std::to_string(frame) + ": " + what);
    return false;
}

void CPlayThrough::Diverged(const std::string& why)
{
    m_diverged = true;
    m_failure = why;
    CLog::Get().Error(why);
    CInput::Get().RequestQuit();
}
