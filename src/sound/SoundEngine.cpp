// The sound engine over OpenAL. Design notes, for the cases the issue leaves open:
// - Each voice owns one source of a pool made at start (kMaxVoices of them, fewer if the device
//   gives fewer); a voice that ends gives its source back at once, so nothing grows with play.
// - The voice dropped for a new one when all are busy is the quietest as the listener hears it
//   now (volume times the distance's attenuation), the oldest among equally quiet ones. The new
//   voice always plays: it is what the game asked for last.
// - A voice following an object takes its place and velocity every frame. When the object is
//   gone a one-shot voice plays out where the object was last; a looping voice ends, as nothing
//   else could end it once its object is gone and it would sound on at an empty place forever.
// - Without a device, or for a sound with no frames, a voice has no source: the engine's clock
//   times it (its sound's length over its pitch), so handles end as they would have.
// - A two-channel sound placed in the world is heard from its place when the device can
//   (AL_SOFT_source_spatialize, OpenAL Soft 1.19 has it), else as it is.
// - Music has its own source, outside the voices' limit, not placed, refilled piece by piece;
//   a stream that runs dry (no loop, or an unreadable rest) plays out what is queued and ends.

#include "sound/SoundEngine.h"

#include "core/Log.h"
#include "sound/SoundDevice.h"
#include "sound/SoundFile.h"

#include <AL/al.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

ALenum SampleFormat(int channels)
{
    return channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
}

float ClampUnit(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

void SetSourceVector(ALuint source, ALenum what, const CVector3& v)
{
    alSource3f(source, what, v.x, v.y, v.z);
}

} // namespace

struct CSoundEngine::SMusic
{
    std::unique_ptr<CSoundStream> stream;
    bool loop = false;
    bool drained = false;       // the stream has nothing more to give
    ALuint source = 0;          // 0 without a device
    ALuint buffers[kMusicPieces] = {};
    std::vector<std::int16_t> piece;
    double endsAt = 0.0;        // without a device: when a music that does not loop is over
};

CSoundEngine& CSoundEngine::Get()
{
    static CSoundEngine engine;
    return engine;
}

CSoundEngine::CSoundEngine() = default;
CSoundEngine::~CSoundEngine() = default;

int CSoundEngine::Init()
{
    if (m_device != nullptr)
        return 0;
    m_master = 1.0f;
    m_musicVolume = 1.0f;
    m_reference = 10.0f;
    m_maximum = 1000.0f;
    m_listener = {};
    m_voiceLimit = kMaxVoices;
    std::string why;
    if (m_silent) {
        CLog::Get().Message("Sound is off: a replay plays silently");
        return 0;
    }
    m_device = CSoundDevice::Open(&why);
    if (m_device != nullptr) {
        int made = 0;
        alGetError();
        while (made < kMaxVoices) {
            alGenSources(1, &m_sources[made]);
            if (alGetError() != AL_NO_ERROR)
                break;
            ++made;
        }
        if (made == 0) {
            m_device.reset();
            why = "the audio device has no sources to play on";
        } else {
            m_voiceLimit = made;
        }
    }
    if (m_device == nullptr) {
        CLog::Get().Warning("No sound: " + why + "; the game plays silently");
        return 0;
    }
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    alListenerf(AL_GAIN, m_master);
    Update(0.0, &m_listener);
    CLog::Get().Message("Sound started: " + std::to_string(m_voiceLimit) + " voices");
    return 0;
}

int CSoundEngine::Shutdown()
{
    EndVoices();
    if (m_device != nullptr)
        alDeleteSources(m_voiceLimit, m_sources.data());
    m_sources = {};
    FreeSounds();
    m_device.reset();
    return 0;
}

int CSoundEngine::EndVoices()
{
    for (CVoice& voice : m_voices)
        if (voice.m_active)
            End(voice);
    EndMusic();
    SetVolume(1.0f, 1.0f);
    SetDistance(10.0f, 1000.0f);
    return 0;
}

void CSoundEngine::FreeSounds()
{
    for (CVoice& voice : m_voices)
        if (voice.m_active)
            End(voice);
    for (auto& [name, sound] : m_sounds) {
        if (m_forget != nullptr)
            m_forget(sound.get());
        if (sound->m_buffer != 0)
            alDeleteBuffers(1, &sound->m_buffer);
    }
    m_sounds.clear();
}

CSound* CSoundEngine::LoadSound(const std::string& name)
{
    if (auto found = m_sounds.find(name); found != m_sounds.end())
        return found->second.get();
    SSoundFormat format;
    std::vector<std::int16_t> samples;
    if (!DecodeSound(name, &format, &samples))
        return nullptr;
    auto sound = std::make_unique<CSound>();
    sound->m_name = name;
    sound->m_channels = std::clamp(format.channels, 1, kMaxSoundChannels);
    sound->m_rate = format.rate;
    // What was decoded, not what the header claimed.
    sound->m_frames = std::int64_t(samples.size()) / sound->m_channels;
    if (m_device != nullptr && sound->m_frames > 0) {
        alGetError();
        alGenBuffers(1, &sound->m_buffer);
        if (alGetError() == AL_NO_ERROR) {
            alBufferData(sound->m_buffer, SampleFormat(sound->m_channels), samples.data(),
                         ALsizei(sound->m_frames * sound->m_channels * ALsizei(sizeof(std::int16_t))), sound->m_rate);
            if (alGetError() != AL_NO_ERROR) {
                alDeleteBuffers(1, &sound->m_buffer);
                sound->m_buffer = 0;
            }
        } else {
            sound->m_buffer = 0;
        }
        if (sound->m_buffer == 0)
            CLog::Get().Warning("The audio device could not hold " + name + "; it plays silently");
    }
    CSound* const kept = sound.get();
    m_sounds.emplace(name, std::move(sound));
    return kept;
}

CVoice& CSoundEngine::FreeVoice()
{
    CVoice* chosen = nullptr;
    float chosenAudibility = 0.0f;
    for (int i = 0; i < m_voiceLimit; ++i) {
        CVoice& voice = m_voices[i];
        if (!voice.m_active)
            return voice;
        const float audibility = Audibility(voice);
        if (chosen == nullptr || audibility < chosenAudibility ||
            (audibility == chosenAudibility && voice.m_serial < chosen->m_serial)) {
            chosen = &voice;
            chosenAudibility = audibility;
        }
    }
    End(*chosen);
    return *chosen;
}

float CSoundEngine::Audibility(const CVoice& voice) const
{
    if (voice.m_place.kind == SVoicePlace::EKind::Listener)
        return voice.m_volume;
    const float distance = std::sqrt(voice.m_place.position.DistanceSquared(m_listener.position));
    const float clamped = std::clamp(distance, m_reference, m_maximum);
    return voice.m_volume * m_reference / clamped;
}

CVoice* CSoundEngine::Play(const CSound& sound, SVoicePlace place, float volume, float pitch)
{
    CVoice& voice = FreeVoice();
    voice.m_active = true;
    voice.m_looping = false;
    voice.m_sound = &sound;
    voice.m_place = std::move(place);
    voice.m_velocity = {};
    voice.m_volume = std::isfinite(volume) ? ClampUnit(volume) : 1.0f;
    voice.m_pitch = std::isfinite(pitch) ? std::clamp(pitch, kMinPitch, kMaxPitch) : 1.0f;
    voice.m_serial = ++m_serial;
    voice.m_startedAt = m_clock;
    voice.m_endsAt = m_clock + sound.GetSeconds() / voice.m_pitch;
    if (voice.m_place.kind == SVoicePlace::EKind::Follow && voice.m_place.follower != nullptr) {
        CVector3 position, velocity;
        if (voice.m_place.follower->Where(&position, &velocity) && position.IsFinite() && velocity.IsFinite()) {
            voice.m_place.position = position;
            voice.m_velocity = velocity;
        }
    }
    const int index = int(&voice - m_voices.data());
    if (m_device != nullptr && sound.m_buffer != 0) {
        const ALuint source = m_sources[index];
        alSourcei(source, AL_BUFFER, ALint(sound.m_buffer));
        alSourcei(source, AL_LOOPING, AL_FALSE);
        alSourcef(source, AL_GAIN, voice.m_volume);
        alSourcef(source, AL_PITCH, voice.m_pitch);
        alSourcef(source, AL_REFERENCE_DISTANCE, m_reference);
        alSourcef(source, AL_MAX_DISTANCE, m_maximum);
        alSourcef(source, AL_ROLLOFF_FACTOR, 1.0f);
        const bool own = voice.m_place.kind == SVoicePlace::EKind::Listener;
        alSourcei(source, AL_SOURCE_RELATIVE, own ? AL_TRUE : AL_FALSE);
        if (m_device->CanSpatialize())
            alSourcei(source, AL_SOURCE_SPATIALIZE_SOFT, own ? AL_FALSE : AL_TRUE);
        PlaceSource(index);
        alSourcePlay(source);
    }
    return &voice;
}

void CSoundEngine::PlaceSource(int index)
{
    const CVoice& voice = m_voices[index];
    if (m_device == nullptr)
        return;
    const ALuint source = m_sources[index];
    const bool own = voice.m_place.kind == SVoicePlace::EKind::Listener;
    SetSourceVector(source, AL_POSITION, own ? CVector3() : voice.m_place.position);
    SetSourceVector(source, AL_VELOCITY, own ? CVector3() : voice.m_velocity);
}

bool CSoundEngine::IsPlaying(const CVoice* voice) const
{
    return voice != nullptr && voice >= m_voices.data() && voice < m_voices.data() + m_voiceLimit && voice->m_active;
}

void CSoundEngine::End(CVoice& voice)
{
    if (!voice.m_active)
        return;
    if (m_device != nullptr) {
        const ALuint source = m_sources[&voice - m_voices.data()];
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
    }
    voice.m_active = false;
    voice.m_sound = nullptr;
    voice.m_place = {};
    if (m_forget != nullptr)
        m_forget(&voice);
}

void CSoundEngine::Stop(CVoice* voice)
{
    if (IsPlaying(voice))
        End(*voice);
}

void CSoundEngine::SetLooping(CVoice* voice, bool on)
{
    if (!IsPlaying(voice) || voice->m_looping == on)
        return;
    voice->m_looping = on;
    if (m_device != nullptr)
        alSourcei(m_sources[voice - m_voices.data()], AL_LOOPING, on ? AL_TRUE : AL_FALSE);
    if (!on) {
        // The clock's voice ends where its current pass does.
        const double pass = voice->m_sound->GetSeconds() / voice->m_pitch;
        const double into = pass > 0.0 ? std::fmod(m_clock - voice->m_startedAt, pass) : 0.0;
        voice->m_endsAt = m_clock + (pass - into);
    }
}

int CSoundEngine::GetVoiceCount() const
{
    return int(std::count_if(m_voices.begin(), m_voices.end(), [](const CVoice& v) { return v.m_active; }));
}

void CSoundEngine::SetVolume(float master, float music)
{
    m_master = ClampUnit(master);
    m_musicVolume = ClampUnit(music);
    if (m_device == nullptr)
        return;
    alListenerf(AL_GAIN, m_master);
    if (m_music != nullptr && m_music->source != 0)
        alSourcef(m_music->source, AL_GAIN, m_musicVolume);
}

void CSoundEngine::SetDistance(float reference, float maximum)
{
    if (!(reference > 0.0f) || !(maximum >= reference) || !std::isfinite(maximum))
        return;
    m_reference = reference;
    m_maximum = maximum;
    if (m_device == nullptr)
        return;
    for (int i = 0; i < m_voiceLimit; ++i) {
        alSourcef(m_sources[i], AL_REFERENCE_DISTANCE, m_reference);
        alSourcef(m_sources[i], AL_MAX_DISTANCE, m_maximum);
    }
}

bool CSoundEngine::PlayMusic(const std::string& name, bool loop)
{
    StopMusic();
    std::unique_ptr<CSoundStream> stream = CSoundStream::Open(name);
    if (stream == nullptr)
        return false;
    m_music = std::make_unique<SMusic>();
    SMusic& music = *m_music;
    music.stream = std::move(stream);
    music.loop = loop;
    const SSoundFormat& format = music.stream->GetFormat();
    music.endsAt = format.rate > 0 ? m_clock + double(format.frames) / format.rate : m_clock;
    if (m_device == nullptr)
        return true;
    alGetError();
    alGenSources(1, &music.source);
    if (alGetError() != AL_NO_ERROR) {
        music.source = 0;
        return true; // heard by no one, as without a device
    }
    alGenBuffers(kMusicPieces, music.buffers);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteSources(1, &music.source);
        music.source = 0;
        std::fill(std::begin(music.buffers), std::end(music.buffers), 0u);
        return true;
    }
    alSourcei(music.source, AL_SOURCE_RELATIVE, AL_TRUE);
    if (m_device->CanSpatialize())
        alSourcei(music.source, AL_SOURCE_SPATIALIZE_SOFT, AL_FALSE);
    alSource3f(music.source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(music.source, AL_GAIN, m_musicVolume);
    alSourcef(music.source, AL_ROLLOFF_FACTOR, 0.0f);
    for (ALuint buffer : music.buffers) {
        if (!FillMusicPiece(buffer))
            break;
        alSourceQueueBuffers(music.source, 1, &buffer);
    }
    alSourcePlay(music.source);
    return true;
}

bool CSoundEngine::FillMusicPiece(unsigned buffer)
{
    SMusic& music = *m_music;
    if (music.drained)
        return false;
    const SSoundFormat& format = music.stream->GetFormat();
    const int channels = std::clamp(format.channels, 1, kMaxSoundChannels);
    music.piece.resize(std::size_t(kMusicPieceFrames) * channels);
    long filled = 0;
    bool rewound = false;
    while (filled < kMusicPieceFrames) {
        const long read = music.stream->Read(music.piece.data() + filled * channels, kMusicPieceFrames - filled);
        if (read > 0) {
            filled += read;
            rewound = false;
            continue;
        }
        // The end (or a bad rest): again from the start when looping, unless the start gives
        // nothing either.
        if (read < 0 || !music.loop || rewound || !music.stream->Rewind()) {
            music.drained = true;
            break;
        }
        rewound = true;
    }
    if (filled == 0)
        return false;
    alBufferData(buffer, SampleFormat(channels), music.piece.data(),
                 ALsizei(filled * channels * ALsizei(sizeof(std::int16_t))), format.rate);
    return true;
}

void CSoundEngine::StopMusic()
{
    EndMusic();
}

void CSoundEngine::EndMusic()
{
    if (m_music == nullptr)
        return;
    if (m_music->source != 0) {
        alSourceStop(m_music->source);
        alSourcei(m_music->source, AL_BUFFER, 0);
        alDeleteSources(1, &m_music->source);
        alDeleteBuffers(kMusicPieces, m_music->buffers);
    }
    m_music.reset();
}

void CSoundEngine::Update(double seconds, const SSoundListener* listener)
{
    if (std::isfinite(seconds) && seconds > 0.0)
        m_clock += seconds;
    // A listener with no direction to face (up along forward) keeps the one before.
    if (listener != nullptr && listener->position.IsFinite() && listener->forward.IsFinite() &&
        listener->up.IsFinite() && listener->velocity.IsFinite() &&
        listener->forward.Cross(listener->up).Length() > 1e-6f) {
        m_listener = *listener;
        if (m_device != nullptr) {
            const ALfloat orientation[6] = {listener->forward.x, listener->forward.y, listener->forward.z,
                                            listener->up.x,      listener->up.y,      listener->up.z};
            alListener3f(AL_POSITION, listener->position.x, listener->position.y, listener->position.z);
            alListener3f(AL_VELOCITY, listener->velocity.x, listener->velocity.y, listener->velocity.z);
            alListenerfv(AL_ORIENTATION, orientation);
        }
    }

    for (int i = 0; i < m_voiceLimit; ++i) {
        CVoice& voice = m_voices[i];
        if (!voice.m_active)
            continue;
        SVoicePlace& place = voice.m_place;
        if (place.kind == SVoicePlace::EKind::Follow) {
            CVector3 position, velocity;
            if (place.follower != nullptr && place.follower->Where(&position, &velocity)) {
                if (position.IsFinite() && velocity.IsFinite()) {
                    place.position = position;
                    voice.m_velocity = velocity;
                }
            } else {
                place.kind = SVoicePlace::EKind::Point;
                place.follower.reset();
                voice.m_velocity = {};
                if (voice.m_looping) {
                    End(voice);
                    continue;
                }
            }
        }
        PlaceSource(i);
        const bool heard = m_device != nullptr && voice.m_sound->m_buffer != 0;
        bool over = false;
        if (heard && !m_clockTimed) {
            ALint state = AL_STOPPED;
            alGetSourcei(m_sources[i], AL_SOURCE_STATE, &state);
            over = state == AL_STOPPED;
        } else {
            over = voice.m_sound->m_frames == 0 || (!voice.m_looping && m_clock >= voice.m_endsAt);
        }
        if (over)
            End(voice);
    }

    if (m_music == nullptr)
        return;
    SMusic& music = *m_music;
    if (music.source == 0) {
        if (!music.loop && m_clock >= music.endsAt)
            EndMusic();
        return;
    }
    ALint processed = 0;
    alGetSourcei(music.source, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0; --processed) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(music.source, 1, &buffer);
        if (FillMusicPiece(buffer))
            alSourceQueueBuffers(music.source, 1, &buffer);
    }
    ALint queued = 0, state = AL_STOPPED;
    alGetSourcei(music.source, AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(music.source, AL_SOURCE_STATE, &state);
    if (queued == 0)
        EndMusic();
    else if (state != AL_PLAYING)
        alSourcePlay(music.source); // ran dry between two frames: on from what is queued
}
