/*
 * Times one sound frame with 64 moving voices, once through the sound engine and once through
 * direct OpenAL calls. Both sides advance the same clock and derive the listener and the circling
 * positions from it, so they do their work on the same kind of motion. setUp writes a tone file,
 * starts the engine's voices and creates a separate set of OpenAL sources; tearDown stops the
 * voices still playing and deletes those sources.
 */
#include "SoundRows.h"

#include "sound/SoundEngine.h"

#include <AL/al.h>

#include <array>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int kBenchVoices = 64;
constexpr double kBenchFrame = 0.016;
const char* const kBenchTone = "bench_tone.wav";

// One second of a quiet 440 Hz tone, mono 16-bit at 22,050 Hz, in the working folder.
void WriteBenchTone()
{
    constexpr int rate = 22050;
    std::string bytes = "RIFF";
    // WAV numbers are stored low byte first: 22050 is 0x5622 and becomes 22 56 00 00.
    const auto u32 = [&bytes](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes += char(v >> (8 * i));
    };
    const auto u16 = [&bytes](std::uint16_t v) {
        bytes += char(v);
        bytes += char(v >> 8);
    };
    // The size counts what follows this field: 4 bytes for WAVE, 24 for the format chunk, 8 for
    // the data header, then 44100 bytes of samples, 44136 in all.
    u32(36 + rate * 2);
    bytes += "WAVEfmt ";
    u32(16);
    // Format 1 is uncompressed PCM; the next value is the channel count.
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    bytes += "data";
    u32(rate * 2);
    for (int i = 0; i < rate; ++i)
        u16(std::uint16_t(std::int16_t(3000 * std::sin(2 * M_PI * 440 * i / rate))));
    // The temporary stream closes at the end of this statement, so the file is complete before
    // setUp loads it.
    std::ofstream(kBenchTone, std::ios::binary) << bytes;
}

// Where the i-th of the moving things is at time t: round a circle of 100 units, each a little
// ahead of the one before.
void Circling(int i, double t, CVector3* position, CVector3* velocity)
{
    // The angle grows by one radian per second, so the velocity below is the exact derivative of
    // the position. Thing 0 at time 0 is at (100, 10, 0) and moves at (0, 0, 100); thing 63 is 6.3
    // radians ahead, about a full turn.
    const double a = t + i * 0.1;
    *position = CVector3(float(100 * std::cos(a)), 10.0f, float(100 * std::sin(a)));
    *velocity = CVector3(float(-100 * std::sin(a)), 0.0f, float(100 * std::cos(a)));
}

// The bench's clock, moved on a frame by every timed frame of either side.
double s_benchClock = 0.0;

// Answers from the shared clock rather than keeping a position, so the clock has to be moved on
// before the engine's update asks.
class CCirclingFollower : public ISoundFollower
{
public:
    explicit CCirclingFollower(int index) : m_index(index) {}
    bool Where(CVector3* position, CVector3* velocity) override
    {
        Circling(m_index, s_benchClock, position, velocity);
        return true;
    }

private:
    int m_index;
};

SSoundListener BenchListener()
{
    // Only position and forward are set here; velocity and up keep the defaults of the struct.
    SSoundListener listener;
    listener.position = CVector3(float(std::cos(s_benchClock)), 12.0f, 0.0f);
    listener.forward = CVector3(0.0f, 0.0f, 1.0f);
    return listener;
}

} // namespace

std::vector<SBenchRow> MakeSoundRows()
{
    auto voices = std::make_shared<std::array<CVoice*, kBenchVoices>>();
    auto sources = std::make_shared<std::array<ALuint, kBenchVoices>>();

    SBenchRow row;
    row.name = "Sound, a frame with 64 moving voices";
    row.setUp = [voices, sources] {
        WriteBenchTone();
        CSoundEngine& engine = CSoundEngine::Get();
        const CSound* tone = engine.LoadSound(kBenchTone);
        for (int i = 0; i < kBenchVoices; ++i) {
            SVoicePlace place;
            place.kind = SVoicePlace::EKind::Follow;
            place.follower = std::make_unique<CCirclingFollower>(i);
            (*voices)[std::size_t(i)] = tone ? engine.Play(*tone, std::move(place), 0.5f, 1.0f) : nullptr;
            // The entry is null when the tone did not load. Looping keeps the voices going past
            // the tone's single second.
            if (CVoice* voice = (*voices)[std::size_t(i)])
                engine.SetLooping(voice, true);
        }
        // These sources get no buffer and are never played: the reference measures only the calls
        // that set their parameters.
        alGenSources(kBenchVoices, sources->data());
    };
    row.subject.name = "CSoundEngine::Update";
    row.subject.run = [] {
        s_benchClock += kBenchFrame;
        const SSoundListener listener = BenchListener();
        CSoundEngine::Get().Update(kBenchFrame, &listener);
    };
    row.reference.name = "plain OpenAL, 64 sources";
    row.reference.run = [sources] {
        s_benchClock += kBenchFrame;
        const SSoundListener listener = BenchListener();
        alListener3f(AL_POSITION, listener.position.x, listener.position.y, listener.position.z);
        alListener3f(AL_VELOCITY, listener.velocity.x, listener.velocity.y, listener.velocity.z);
        // OpenAL expects six floats here, the forward vector followed by the up vector.
        const ALfloat orientation[] = {listener.forward.x, listener.forward.y, listener.forward.z,
                                       listener.up.x,      listener.up.y,      listener.up.z};
        alListenerfv(AL_ORIENTATION, orientation);
        for (int i = 0; i < kBenchVoices; ++i) {
            CVector3 position, velocity;
            Circling(i, s_benchClock, &position, &velocity);
            const ALuint source = (*sources)[std::size_t(i)];
            alSource3f(source, AL_POSITION, position.x, position.y, position.z);
            alSource3f(source, AL_VELOCITY, velocity.x, velocity.y, velocity.z);
        }
    };
    row.remark = [] {
        return std::to_string(CSoundEngine::Get().GetVoiceCount()) + " voices playing" +
               (CSoundEngine::Get().HasDevice() ? "" : ", no device");
    };
    row.tearDown = [voices, sources] {
        // The array may hold null entries and voices that have already ended, and both are passed
        // over.
        for (CVoice* voice : *voices)
            if (voice && CSoundEngine::Get().IsPlaying(voice))
                CSoundEngine::Get().Stop(voice);
        alDeleteSources(kBenchVoices, sources->data());
    };
    return {row};
}
