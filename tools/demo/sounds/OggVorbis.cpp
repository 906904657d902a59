/*
 * Encodes a signal by letting libsndfile write into a growing string through five callbacks, which
 * share one SMemoryFile passed as the user pointer. EncodeOggVorbis opens the virtual file, sets
 * the quality, writes clamped samples and closes it; the finished bytes then get a fixed serial
 * number, so that the output repeats.
 */
#include "OggVorbis.h"

#include "OggPages.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace sfx {

namespace {

// A file in memory for libsndfile's virtual I/O: the bytes written and where the next go.
struct SMemoryFile
{
    std::string bytes;
    sf_count_t at = 0;
};

SMemoryFile& Memory(void* user)
{
    return *static_cast<SMemoryFile*>(user);
}

sf_count_t MemoryLength(void* user)
{
    return sf_count_t(Memory(user).bytes.size());
}

sf_count_t MemorySeek(sf_count_t offset, int whence, void* user)
{
    SMemoryFile& file = Memory(user);
    const sf_count_t base = whence == SEEK_CUR ? file.at : whence == SEEK_END ? sf_count_t(file.bytes.size()) : 0;
    // A position past the end is allowed: the next write there fills the gap with zeros.
    file.at = std::max<sf_count_t>(0, base + offset);
    return file.at;
}

sf_count_t MemoryRead(void* out, sf_count_t count, void* user)
{
    SMemoryFile& file = Memory(user);
    const sf_count_t available = std::max<sf_count_t>(0, sf_count_t(file.bytes.size()) - file.at);
    const sf_count_t taken = std::min(count, available);
    std::memcpy(out, file.bytes.data() + file.at, std::size_t(taken));
    file.at += taken;
    return taken;
}

sf_count_t MemoryWrite(const void* in, sf_count_t count, void* user)
{
    SMemoryFile& file = Memory(user);
    // Grows only when the write passes the end, so going back to overwrite earlier bytes keeps
    // what follows them.
    if (file.bytes.size() < std::size_t(file.at + count))
        file.bytes.resize(std::size_t(file.at + count));
    std::memcpy(file.bytes.data() + file.at, in, std::size_t(count));
    file.at += count;
    return count;
}

sf_count_t MemoryTell(void* user)
{
    return Memory(user).at;
}

// Any fixed number will do; this one spells "VELM".
constexpr std::uint32_t kStreamSerial = 0x4d4c4556;

} // namespace

std::string EncodeOggVorbis(const SSignal& signal, double quality)
{
    SF_VIRTUAL_IO io = {MemoryLength, MemorySeek, MemoryRead, MemoryWrite, MemoryTell};
    SMemoryFile file;
    SF_INFO info = {};
    info.samplerate = signal.rate;
    info.channels = signal.channels;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* sound = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    // There is no handle to ask, so the null argument fetches the reason for the failed open.
    if (sound == nullptr)
        throw std::runtime_error(std::string("cannot encode Ogg Vorbis: ") + sf_strerror(nullptr));
    // Must come before the first samples are written, as the encoder is set up with it.
    sf_command(sound, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
    // Vorbis takes floats; anything past full scale would wrap or clip in the decoder's 16 bits.
    std::vector<float> samples(signal.samples);
    for (float& sample : samples)
        sample = std::clamp(sample, -1.0f, 1.0f);
    const sf_count_t written = sf_writef_float(sound, samples.data(), signal.Frames());
    // Read before closing, because sf_close frees the handle that the text is asked from.
    const std::string reason = sf_strerror(sound);
    // Closing flushes the encoder's last pages into file.bytes, so the serial can be set only
    // after it.
    sf_close(sound);
    if (written != signal.Frames())
        throw std::runtime_error("cannot encode Ogg Vorbis: " + reason);
    if (!SetOggSerial(file.bytes, kStreamSerial))
        throw std::runtime_error("libsndfile wrote an Ogg stream with a broken page");
    return file.bytes;
}

} // namespace sfx
