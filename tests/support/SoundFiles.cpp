/*
 * Makes sound files in memory for tests: WAV bytes put together by hand, other containers encoded
 * by libsndfile, and FLAC or Ogg headers with chosen values. libsndfile writes through a set of
 * callbacks that share one SMemorySoundFile, so encoding needs no file on disk. ToneSamples
 * supplies samples that the WAV and encoding functions can take.
 */
#include "support/SoundFiles.h"

#include "support/TempDir.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace test {

namespace {

// Appends the lowest bytes of value, low byte first, and drops the rest: 22050 (0x5622) in 4 bytes
// becomes 22 56 00 00.
void PutLittle(std::string& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += char(value >> (8 * i) & 0xff);
}

// A growing file in memory for libsndfile's writer.
struct SMemorySoundFile
{
    std::string bytes;
    // Where the next read or write starts; it may lie past the end of bytes after a seek.
    sf_count_t position = 0;
};

sf_count_t MemoryLength(void* user)
{
    return sf_count_t(static_cast<SMemorySoundFile*>(user)->bytes.size());
}

// Returns the new position, or -1 with the position unchanged when the target lies before the
// start. Going past the end is allowed: a read there gives 0 bytes and a write fills the gap with
// zeros.
sf_count_t MemorySeek(sf_count_t offset, int whence, void* user)
{
    auto* file = static_cast<SMemorySoundFile*>(user);
    const sf_count_t base = whence == SEEK_CUR ? file->position : whence == SEEK_END ? sf_count_t(file->bytes.size()) : 0;
    if (base + offset < 0)
        return -1;
    file->position = base + offset;
    return file->position;
}

sf_count_t MemoryRead(void* dest, sf_count_t count, void* user)
{
    auto* file = static_cast<SMemorySoundFile*>(user);
    const sf_count_t left = std::max<sf_count_t>(0, sf_count_t(file->bytes.size()) - file->position);
    const sf_count_t n = std::min(count, left);
    if (n > 0)
        std::memcpy(dest, file->bytes.data() + file->position, std::size_t(n));
    file->position += n;
    return n;
}

// Overwrites in place and grows the file only when the write passes its end, so a writer can go
// back and correct its header without cutting off what follows.
sf_count_t MemoryWrite(const void* source, sf_count_t count, void* user)
{
    auto* file = static_cast<SMemorySoundFile*>(user);
    const std::size_t end = std::size_t(file->position + count);
    if (file->bytes.size() < end)
        file->bytes.resize(end);
    std::memcpy(file->bytes.data() + file->position, source, std::size_t(count));
    file->position += count;
    return count;
}

sf_count_t MemoryTell(void* user)
{
    return static_cast<SMemorySoundFile*>(user)->position;
}

// Ogg's page checksum: CRC-32 with polynomial 0x04c11db7, most significant bit first, no reflection.
std::uint32_t OggChecksum(std::string_view page)
{
    std::uint32_t crc = 0;
    for (const char c : page) {
        // Each byte enters at the top of the register, to match the shift to the left below.
        crc ^= std::uint32_t(std::uint8_t(c)) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 0x80000000u ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

} // namespace

std::string WavBytes(const SWavFields& fields, std::string_view data)
{
    const int blockAlign = fields.channels * (fields.bits / 8);
    std::string out = "RIFF";
    // The RIFF size counts what follows it: "WAVE" (4), the "fmt " header and body (8 + 16), the
    // "data" header (8) and the data. It uses the real size, 136 for 100 bytes of data, even when
    // fields.dataSize claims something else.
    PutLittle(out, 4 + 8 + 16 + 8 + std::uint64_t(data.size()), 4);
    out += "WAVEfmt ";
    PutLittle(out, 16, 4);
    PutLittle(out, std::uint64_t(fields.encoding), 2);
    PutLittle(out, std::uint64_t(fields.channels), 2);
    PutLittle(out, fields.rate, 4);
    PutLittle(out, std::uint64_t(fields.rate) * std::uint64_t(blockAlign), 4);
    PutLittle(out, std::uint64_t(blockAlign), 2);
    PutLittle(out, std::uint64_t(fields.bits), 2);
    out += "data";
    PutLittle(out, fields.dataSize, 4);
    out += data;
    return out;
}

std::string WavBytes(int channels, int rate, const std::vector<std::int16_t>& samples)
{
    std::string data;
    for (const std::int16_t s : samples)
        PutLittle(data, std::uint16_t(s), 2);
    return WavBytes({channels, std::uint32_t(rate), 16, 1, std::uint32_t(data.size())}, data);
}

void WriteWav(const std::filesystem::path& path, int channels, int rate, const std::vector<std::int16_t>& samples)
{
    WriteFile(path, WavBytes(channels, rate, samples));
}

std::string EncodedSoundBytes(ESoundContainer container, int channels, int rate, const std::vector<std::int16_t>& samples)
{
    SF_INFO info = {};
    info.channels = channels;
    info.samplerate = rate;
    switch (container) {
    case ESoundContainer::Ogg: info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS; break;
    case ESoundContainer::Flac: info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16; break;
    case ESoundContainer::Aiff: info.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_16; break;
    case ESoundContainer::WavGsm: info.format = SF_FORMAT_WAV | SF_FORMAT_GSM610; break;
    case ESoundContainer::WavImaAdpcm: info.format = SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM; break;
    }
    SF_VIRTUAL_IO io = {MemoryLength, MemorySeek, MemoryRead, MemoryWrite, MemoryTell};
    SMemorySoundFile file;
    SNDFILE* sndfile = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    if (!sndfile)
        return {};
    // Whole frames only: 5 samples in 2 channels give 2 frames, and the last sample is left out.
    const sf_count_t frames = sf_count_t(samples.size()) / channels;
    const bool written = sf_writef_short(sndfile, samples.data(), frames) == frames;
    // The file is closed before its bytes are returned, since libsndfile may still write buffered
    // data and the final header then. sf_close stands first in the test so that it also runs after
    // a failed write.
    if (sf_close(sndfile) != 0 || !written)
        return {};
    return file.bytes;
}

std::vector<std::int16_t> ToneSamples(int channels, int rate, int frames)
{
    std::vector<std::int16_t> samples;
    samples.reserve(std::size_t(channels) * std::size_t(frames));
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) {
            // 440 Hz in channel 0, 880 Hz in channel 1 and so on, so that swapped channels can be
            // told apart.
            const double pitch = 440.0 * (c + 1);
            samples.push_back(std::int16_t(std::lround(12000.0 * std::sin(2 * M_PI * pitch * f / rate))));
        }
    return samples;
}

std::string WithLastOggGranule(std::string ogg, std::uint64_t granule)
{
    const std::size_t page = ogg.rfind("OggS");
    if (page == std::string::npos || ogg.size() < page + 27)
        return ogg;
    // Byte 26 of a page holds the number of segments, and the table after the 27 fixed bytes gives
    // the length of each. Segments of 255 and 10 bytes make a page of 27 + 2 + 265 = 294 bytes.
    const std::size_t segments = std::uint8_t(ogg[page + 26]);
    std::size_t length = 27 + segments;
    for (std::size_t i = 0; i < segments && page + 27 + i < ogg.size(); ++i)
        length += std::uint8_t(ogg[page + 27 + i]);
    // A page cut short is summed only as far as the bytes go.
    length = std::min(length, ogg.size() - page);
    for (int i = 0; i < 8; ++i)
        ogg[page + 6 + i] = char(granule >> (8 * i) & 0xff);
    // Ogg computes the checksum with its own field set to zero, so the old value must go before
    // the sum is taken.
    for (int i = 0; i < 4; ++i)
        ogg[page + 22 + i] = 0;
    const std::uint32_t crc = OggChecksum(std::string_view(ogg).substr(page, length));
    for (int i = 0; i < 4; ++i)
        ogg[page + 22 + i] = char(crc >> (8 * i) & 0xff);
    return ogg;
}

std::string FlacHeaderBytes(int channels, std::uint32_t rate, std::uint64_t frames)
{
    // STREAMINFO: block sizes 4096 (16 bits each), frame sizes unknown (24 bits each), then
    // rate (20 bits), channels - 1 (3), bits per sample - 1 (5), frames (36), and a zero MD5.
    std::string out = "fLaC";
    out += char(0x80); // the last metadata block, of type STREAMINFO
    // The block's length, 0x22 = 34 bytes: 4 for block sizes, 6 for frame sizes, 8 packed and 16
    // for the MD5.
    out += std::string("\x00\x00\x22", 3);
    out += std::string("\x10\x00\x10\x00", 4);
    out += std::string(6, '\0');
    // The four fields fill 64 bits, written high byte first below: 44100 Hz in 2 channels with
    // frames unknown begins 0A C4 42 F0.
    const std::uint64_t packed = std::uint64_t(rate & 0xfffff) << 44 | std::uint64_t((channels - 1) & 7) << 41 |
                                 std::uint64_t(15) << 36 | (frames & 0xfffffffffull);
    for (int i = 7; i >= 0; --i)
        out += char(packed >> (8 * i) & 0xff);
    out += std::string(16, '\0');
    return out;
}

} // namespace test
