#pragma once

#include <memory>
#include <string>

// OpenAL's own names for them (alc.h).
struct ALCdevice_struct;
struct ALCcontext_struct;

// The sound output: OpenAL's default device and one context on it, current while this lives.
// Not copyable; the context is released and destroyed and the device closed when it is destroyed.
class CSoundDevice
{
public:
    // Opens the default output and makes its context current; null, with why set, when there is
    // no device to play on (a server, or no sound card).
    static std::unique_ptr<CSoundDevice> Open(std::string* why);
    ~CSoundDevice();
    CSoundDevice(const CSoundDevice&) = delete;
    CSoundDevice& operator=(const CSoundDevice&) = delete;

    // Whether sources may place a two-channel sound in the world (AL_SOFT_source_spatialize);
    // without it a stereo sound is heard as it is, wherever it plays.
    bool CanSpatialize() const { return m_spatialize; }

private:
    CSoundDevice() = default;

    ALCdevice_struct* m_device = nullptr;
    ALCcontext_struct* m_context = nullptr;
    bool m_spatialize = false;
};
