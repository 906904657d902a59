#pragma once

#include "math/Vector3.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

class CSoundDevice;
class CSoundStream;

// Something a voice follows (a game object): asked for its place once a frame. Owned by the voice.
class ISoundFollower
{
public:
    virtual ~ISoundFollower() = default;
    // Sets position and velocity to the followed thing's now; false once it is gone (the voice
    // then never asks again).
    virtual bool Where(CVector3* position, CVector3* velocity) = 0;
};

// The ears: where the camera stands and looks, and how fast it moves.
struct SSoundListener
{
    CVector3 position;
    CVector3 forward{1.0f, 0.0f, 0.0f};
    CVector3 up{0.0f, 1.0f, 0.0f};
    CVector3 velocity;
};

// A sound file decoded whole into the device's memory, shared by every voice that plays it.
// Owned by the sound engine; lives until it shuts down.
class CSound
{
public:
    const std::string& GetName() const { return m_name; }
    // How long one pass lasts at pitch 1, in seconds (0 for a file with no frames).
    double GetSeconds() const { return m_rate > 0 ? double(m_frames) / m_rate : 0.0; }

private:
    friend class CSoundEngine;
    std::string m_name;
    unsigned m_buffer = 0; // the device's buffer; 0 without a device or for no frames
    int m_channels = 0;
    int m_rate = 0;
    std::int64_t m_frames = 0;
};

// Where a voice is heard.
struct SVoicePlace
{
    enum class EKind { Listener, Point, Follow };
    EKind kind = EKind::Listener;
    CVector3 position;                        // Point: the place; Follow: the first place
    std::unique_ptr<ISoundFollower> follower; // Follow only
};

// One sound playing. Lives in the engine's fixed table: the same address serves the voice that
// plays there next, so holders must ask IsPlaying first (scripts' handles are forgotten when it ends).
class CVoice
{
private:
    friend class CSoundEngine;
    bool m_active = false;
    bool m_looping = false;
    const CSound* m_sound = nullptr;
    SVoicePlace m_place;
    CVector3 m_velocity;
    float m_volume = 1.0f;
    float m_pitch = 1.0f;
    std::uint64_t m_serial = 0; // order of starting: the oldest has the smallest
    double m_startedAt = 0.0;   // engine clock, for voices that no device times
    double m_endsAt = 0.0;      // likewise; ignored while looping
};

// The sound engine: one device (or none), the voices, the listener and the music. Without a
// device everything answers as if it played (voices start, last as long as their sound and end),
// silently.
class CSoundEngine
{
public:
    // At most this many voices play at once; a voice started beyond it takes the place of the
    // quietest one playing (the oldest among equally quiet ones).
    static constexpr int kMaxVoices = 64;
    // Music is streamed in this many pieces of kMusicPieceFrames frames each, refilled every frame.
    static constexpr int kMusicPieces = 4;
    static constexpr long kMusicPieceFrames = 8192;
    // Pitches are held within these bounds.
    static constexpr float kMinPitch = 1.0f / 16.0f;
    static constexpr float kMaxPitch = 16.0f;

    // The process-wide sound engine; lives until process exit.
    static CSoundEngine& Get();

    // Opens the device (one warning when there is none, and the engine plays silently); 0.
    int Init();
    // Ends every voice and the music, frees the sounds and closes the device; 0. Safe to repeat.
    int Shutdown();
    // Ends every voice and the music and puts the volumes and distances back to Init's; the
    // device and the decoded sounds stay. 0.
    int EndVoices();
    // Frees every decoded sound (ending the voices that play one first): each is decoded again on
    // its next use.
    void FreeSounds();
    // Whether sound reaches a device.
    bool HasDevice() const { return m_device != nullptr; }
    // With on, a voice ends when the engine's clock says its sound is over, heard or not (a heard
    // one is stopped then), so that what a script sees of voices follows the frames alone; off (the
    // default), a heard voice ends when the device has played it out. Lasts until set again.
    void SetClockTimed(bool on) { m_clockTimed = on; }
    // With on, Init opens no device and says so once, without a warning: everything plays as it
    // does without a device (a replay, which runs faster than sound plays). Lasts until set again.
    void SetSilent(bool on) { m_silent = on; }

    // Called with each voice that ends and each sound that is freed, before it goes (scripts'
    // handles forget it); null for none. Lasts across Init and Shutdown.
    using ForgetFunction = void (*)(const void* thing);
    void SetForgetFunction(ForgetFunction forget) { m_forget = forget; }

    // The sound of file name, decoded on first use and shared after; null, after the reader's
    // one warning naming the file and why, when it cannot be read. Owned by the engine.
    CSound* LoadSound(const std::string& name);
    // Starts sound at place with volume (clamped to 0..1) and pitch (clamped to kMinPitch..
    // kMaxPitch); the voice, owned by the engine, playing until it ends, is stopped or dropped.
    // Never null: when every voice is busy the quietest one is dropped for it.
    CVoice* Play(const CSound& sound, SVoicePlace place, float volume, float pitch);
    // Whether voice is playing (not ended, stopped or dropped).
    bool IsPlaying(const CVoice* voice) const;
    // Ends voice now; nothing for one not playing.
    void Stop(CVoice* voice);
    // Makes voice start again from its beginning when it ends (on), or end there (off).
    void SetLooping(CVoice* voice, bool on);
    // The voices playing now.
    int GetVoiceCount() const;
    // How many voices may play at once: kMaxVoices, or fewer when the device has fewer sources.
    int GetVoiceLimit() const { return m_voiceLimit; }

    // Streams file name as music, replacing what played, from its start, again and again when
    // loop; false after the reader's one warning when it cannot be read.
    bool PlayMusic(const std::string& name, bool loop);
    // Ends the music; nothing when none plays.
    void StopMusic();
    // Whether music is playing.
    bool IsMusicPlaying() const { return m_music != nullptr; }

    // Sets the volume of everything (master) and of the music on top of it, each clamped to 0..1.
    void SetVolume(float master, float music);
    float GetMasterVolume() const { return m_master; }
    float GetMusicVolume() const { return m_musicVolume; }
    // Sets the attenuation's distances: full volume within reference, falling as reference /
    // distance beyond it, and no further beyond maximum. Both positive, maximum >= reference.
    void SetDistance(float reference, float maximum);
    float GetReferenceDistance() const { return m_reference; }
    float GetMaximumDistance() const { return m_maximum; }

    // The frame's step: seconds since the last one; listener (null: as it was) places the ears;
    // following voices move with what they follow; ended voices free their place; the music is
    // refilled.
    void Update(double seconds, const SSoundListener* listener);

private:
    struct SMusic;

    CSoundEngine();
    ~CSoundEngine();
    void End(CVoice& voice);
    CVoice& FreeVoice();
    float Audibility(const CVoice& voice) const;
    void PlaceSource(int index);
    void EndMusic();
    bool FillMusicPiece(unsigned buffer);

    std::unique_ptr<CSoundDevice> m_device;
    std::unordered_map<std::string, std::unique_ptr<CSound>> m_sounds;
    std::array<CVoice, kMaxVoices> m_voices;
    std::array<unsigned, kMaxVoices> m_sources{};
    int m_voiceLimit = kMaxVoices; // fewer when the device gives fewer sources
    bool m_clockTimed = false;
    bool m_silent = false;
    std::unique_ptr<SMusic> m_music;
    SSoundListener m_listener;
    float m_master = 1.0f;
    float m_musicVolume = 1.0f;
    float m_reference = 10.0f;
    float m_maximum = 1000.0f;
    double m_clock = 0.0;
    std::uint64_t m_serial = 0;
    ForgetFunction m_forget = nullptr;
};
