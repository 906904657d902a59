#include "DemoSounds.h"

#include "Effects.h"
#include "Music.h"
#include "OggVorbis.h"

#include "OutputFolder.h"

#include <stdexcept>

namespace sfx {

std::vector<std::string> WriteDemoSounds(const std::string& folder, std::string& error)
{
    struct SMade
    {
        const char* file;
        SSignal (*make)();
    };
    const SMade sounds[] = {
        {"sounds/launch.ogg", RocketLaunch}, {"sounds/hiss.ogg", RocketHiss}, {"sounds/blast.ogg", Blast},
        {"sounds/hum.ogg", RobotHum},        {"sounds/steps.ogg", Footsteps}, {"sounds/music.ogg", Music},
    };
    demo::COutputFolder out(folder);
    try {
        // Quality 0.3 (about 80 kbit/s for stereo at this rate): the effects are noise and
        // low tones, the music soft, and nothing is lost that a player would hear.
        for (const SMade& sound : sounds)
            out.Write(sound.file, EncodeOggVorbis(sound.make(), 0.3));
    } catch (const std::runtime_error& failure) {
        error = failure.what();
        return {};
    }
    error.clear();
    return out.Written();
}

} // namespace sfx
