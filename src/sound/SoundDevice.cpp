/*
 * Opens OpenAL's default output with one context and closes both again. Open fills the object step
 * by step, and the destructor checks each pointer, so it can clean up after a failure at any step.
 */
#include "sound/SoundDevice.h"

#include <AL/al.h>
#include <AL/alc.h>

std::unique_ptr<CSoundDevice> CSoundDevice::Open(std::string* why)
{
    std::unique_ptr<CSoundDevice> device(new CSoundDevice);
    device->m_device = alcOpenDevice(nullptr);
    if (device->m_device == nullptr) {
        *why = "no audio device could be opened";
        return nullptr;
    }
    device->m_context = alcCreateContext(device->m_device, nullptr);
    if (device->m_context == nullptr || alcMakeContextCurrent(device->m_context) != ALC_TRUE) {
        *why = "the audio device refused a context";
        return nullptr; // the destructor closes what was opened
    }
    // Asked only now because the answer is for the current context.
    device->m_spatialize = alIsExtensionPresent("AL_SOFT_source_spatialize") == AL_TRUE;
    return device;
}

CSoundDevice::~CSoundDevice()
{
    if (m_context != nullptr) {
        // A context must not be current when it is destroyed, and the device is closed only after
        // its context is gone.
        if (alcGetCurrentContext() == m_context)
            alcMakeContextCurrent(nullptr);
        alcDestroyContext(m_context);
    }
    if (m_device != nullptr)
        alcCloseDevice(m_device);
}
