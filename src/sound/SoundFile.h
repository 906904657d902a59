#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CFile;

// Sound files (WAV, Ogg Vorbis, FLAC) read through the engine's file system with libsndfile, as
// 16-bit interleaved samples. Every file is untrusted: its header is checked against the limits
// below before anything is asked for, so a header that claims hours of 96 kHz audio from a few
// kilobytes costs nothing.

// What a sound file holds.
struct SSoundFormat
{
    int channels = 0;        // 1 or 2
    int rate = 0;            // samples a second per channel
    std::int64_t frames = 0; // frames the header claims (a frame: one sample per channel); from
                             // DecodeSound, the frames decoded
};

// The limits a file must keep to be read at all.
inline constexpr int kMaxSoundChannels = 2;
inline constexpr int kMinSoundRate = 4000;
inline constexpr int kMaxSoundRate = 192000;
// A sound decoded whole (an effect) holds at most this many frames: a minute at 48 kHz.
inline constexpr std::int64_t kMaxDecodedSoundFrames = std::int64_t(48000) * 60;

// One sound file open for reading in pieces (music). Not copyable; closes its file when destroyed.
class CSoundStream
{
public:
    // Opens name through the file system; null, with one warning naming the file and the reason
    // (missing, not a sound, a format beyond the limits), when it cannot be read.
    static std::unique_ptr<CSoundStream> Open(const std::string& name);
    ~CSoundStream();
    CSoundStream(const CSoundStream&) = delete;
    CSoundStream& operator=(const CSoundStream&) = delete;

    // The file's format, as checked at Open.
    const SSoundFormat& GetFormat() const { return m_format; }
    // Reads up to frames frames into out (frames * channels samples); the frames read, 0 at the
    // end, -1 when the file turned out bad (warned about once).
    long Read(std::int16_t* out, long frames);
    // Back to the first frame; false when the file cannot seek.
    bool Rewind();

private:
    CSoundStream() = default;
    struct SState;
    std::unique_ptr<SState> m_state;
    SSoundFormat m_format;
};

// Decodes name whole into samples (interleaved, 16-bit) and format; false, with one warning naming
// the file and the reason, for a file that cannot be read or is longer than kMaxDecodedSoundFrames.
// A file with no frames decodes to no samples and true.
bool DecodeSound(const std::string& name, SSoundFormat* format, std::vector<std::int16_t>* samples);
