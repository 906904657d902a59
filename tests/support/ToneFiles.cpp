/*
 * Writes sine tones as WAV bytes, reads WAV bytes back into float samples and measures how loud a
 * stretch of them is. A test can feed ToneWav's bytes to a player, read the recorded output with
 * ReadWave and compare loudness by Level. ToneWav writes 16-bit PCM, one of the two formats
 * ReadWave accepts.
 */
#include "support/ToneFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace test {

namespace {

void PutLittle(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(char((value >> (8 * i)) & 0xFF));
}

// The caller must make sure that at + bytes lies within in. The cast to unsigned char keeps bytes
// from 0x80 up from being sign-extended into the higher bits.
std::uint32_t GetLittle(const std::string& in, std::size_t at, int bytes)
{
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= std::uint32_t(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return value;
}

} // namespace

std::string ToneWav(int rate, int channels, double seconds, double frequency, double amplitude)
{
    const std::uint32_t frames = std::uint32_t(std::lround(seconds * rate));
    const std::uint32_t dataBytes = frames * std::uint32_t(channels) * 2;
    std::string out = "RIFF";
    // 36 is the size of everything between this field and the samples: 4 + 8 + 16 + 8.
    PutLittle(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    PutLittle(out, 16, 4);
    PutLittle(out, 1, 2); // PCM
    PutLittle(out, std::uint32_t(channels), 2);
    PutLittle(out, std::uint32_t(rate), 4);
    PutLittle(out, std::uint32_t(rate * channels * 2), 4);
    PutLittle(out, std::uint32_t(channels * 2), 2);
    PutLittle(out, 16, 2);
    out += "data";
    PutLittle(out, dataBytes, 4);
    const double pi = std::acos(-1.0);
    for (std::uint32_t frame = 0; frame < frames; ++frame) {
        const double value = amplitude * std::sin(2.0 * pi * frequency * frame / rate);
        // Scaling by 32767 keeps a peak of amplitude 1 within 16 bits; 32768 would overflow.
        const auto sample = std::int16_t(std::lround(value * 32767.0));
        for (int c = 0; c < channels; ++c)
            PutLittle(out, std::uint16_t(sample), 2);
    }
    return out;
}

bool ReadWave(const std::string& bytes, SWave* wave)
{
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return false;
    int format = 0, bits = 0;
    *wave = {};
    // Walks the chunks, each an id and a size of 4 bytes, until the first "data" chunk decides the
    // result. Chunks with other ids are skipped.
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        std::size_t size = GetLittle(bytes, at + 4, 4);
        const std::size_t body = at + 8;
        // A writer that never closed its file leaves the sizes unset: the data runs to the end.
        if (id == "data" && (size == 0 || size == 0xFFFFFFFF || body + size > bytes.size()))
            size = bytes.size() - body;
        if (body + size > bytes.size())
            return false;
        if (id == "fmt " && size >= 16) {
            format = int(GetLittle(bytes, body, 2));
            wave->channels = int(GetLittle(bytes, body + 2, 2));
            wave->rate = int(GetLittle(bytes, body + 4, 4));
            bits = int(GetLittle(bytes, body + 14, 2));
            if (format == 0xFFFE && size >= 26) // WAVE_FORMAT_EXTENSIBLE: the sub-format's first two bytes
                format = int(GetLittle(bytes, body + 24, 2));
        } else if (id == "data") {
            // format and bits come from an earlier "fmt " chunk; if "data" comes first they are
            // still 0 and the file is refused.
            if (format == 1 && bits == 16) {
                // Dividing by 32768 maps -32768 to exactly -1 and 32767 to just under 1. An odd
                // last byte is ignored.
                for (std::size_t i = 0; i + 2 <= size; i += 2)
                    wave->samples.push_back(float(std::int16_t(GetLittle(bytes, body + i, 2))) / 32768.0f);
            } else if (format == 3 && bits == 32) {
                for (std::size_t i = 0; i + 4 <= size; i += 4) {
                    const std::uint32_t raw = GetLittle(bytes, body + i, 4);
                    float value;
                    std::memcpy(&value, &raw, sizeof value);
                    wave->samples.push_back(value);
                }
            } else {
                return false;
            }
            return wave->channels > 0 && wave->rate > 0;
        }
        // RIFF pads chunks to an even length without counting the pad byte: a size of 5 moves on
        // by 6.
        at = body + size + (size & 1);
    }
    return false;
}

double Level(const SWave& wave, int channel, double from, double to)
{
    if (wave.channels <= 0 || channel >= wave.channels)
        return 0.0;
    const std::size_t frames = wave.samples.size() / std::size_t(wave.channels);
    // The clamp keeps negative or huge times from overflowing the conversion to an integer, so a
    // very large to means the end of the file. At 8000 Hz, 0.5 s is frame 4000.
    const std::size_t first = std::size_t(std::clamp(from, 0.0, 1e9) * wave.rate);
    const std::size_t last = std::min(frames, std::size_t(std::clamp(to, 0.0, 1e9) * wave.rate));
    if (first >= last)
        return 0.0;
    double sum = 0.0;
    for (std::size_t frame = first; frame < last; ++frame) {
        const double value = wave.samples[frame * std::size_t(wave.channels) + std::size_t(channel)];
        sum += value * value;
    }
    // A sine of amplitude 0.5 over whole periods gives about 0.354, its peak divided by the square
    // root of 2.
    return std::sqrt(sum / double(last - first));
}

} // namespace test
