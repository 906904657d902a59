#include "sound/SoundFile.h"

#include "core/Log.h"
#include "vfs/File.h"
#include "vfs/FileSystem.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>

// Design notes.
//
// libsndfile reads through virtual I/O over a CFile, so a sound comes from data/ or an archive like
// every other file. The I/O keeps its own position: libsndfile may seek past the end of a file (a
// chunk whose size lies), which then reads as the end, and a search-path file, which answers a
// short read with nothing, is only ever asked for the bytes it still has.
//
// Only WAV (integer and float PCM, u-law, A-law, IMA and Microsoft ADPCM), Ogg (Vorbis, Opus) and
// FLAC are read, so that a WAV file's samples are at most two to a byte beside its block headers.
//
// The header is checked before anything is allocated; its frame count is a claim, never a size
// to reserve. A sound decoded whole grows as frames actually arrive, at most to the claim, so a
// FLAC or Ogg header claiming an hour from a few kilobytes costs what those kilobytes decode to.
// (libsndfile itself cuts a WAV's claimed data down to the bytes the file has.)
//
// A truncated file decodes what is there: the frames before the cut are the sound, and one
// warning says how many of the claimed frames came (libsndfile claims no length for an Ogg file
// cut inside a page: such a sound is decoded up to the limit and refused beyond it). A decoding
// error midway ends the sound the same way, with libsndfile's reason; a stream answers it with -1
// from then on, even after Rewind.
// Every loop reads at most the claimed frames, and each pass reads some or stops, so none can spin.

namespace {

// Frames read from libsndfile at a time when decoding whole; also how far ahead of the frames
// that came the buffer may grow.
constexpr std::int64_t kSoundChunkFrames = 16384;
// What libsndfile claims for a file whose end it could not find (an Ogg file cut short).
constexpr std::int64_t kSoundLengthUnknown = SF_COUNT_MAX;

} // namespace

// Named rather than private: CSoundStream::SState, declared in the header, holds one.
namespace soundio {

struct SSoundFileIo
{
    CFile* file = nullptr;
    std::int64_t length = 0;
    std::int64_t position = 0;   // where libsndfile believes it is (may lie past the end)
    std::int64_t filePosition = 0; // where the CFile is
};

} // namespace soundio

using soundio::SSoundFileIo;

namespace {

sf_count_t SoundIoLength(void* user)
{
    return static_cast<SSoundFileIo*>(user)->length;
}

sf_count_t SoundIoSeek(sf_count_t offset, int whence, void* user)
{
    auto* io = static_cast<SSoundFileIo*>(user);
    const std::int64_t base = whence == SEEK_CUR ? io->position : whence == SEEK_END ? io->length : 0;
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)
        return -1;
    // Beyond any real file either way: refused rather than overflowing.
    if (offset > (std::int64_t(1) << 48) || offset < -(std::int64_t(1) << 48))
        return -1;
    const std::int64_t target = base + offset;
    if (target < 0)
        return -1;
    io->position = target;
    return target;
}

sf_count_t SoundIoRead(void* dest, sf_count_t count, void* user)
{
    auto* io = static_cast<SSoundFileIo*>(user);
    if (count <= 0 || io->position >= io->length)
        return 0;
    if (io->position != io->filePosition) {
        if (io->file->Seek(static_cast<int>(io->position), 0) != 0)
            return 0;
        io->filePosition = io->position;
    }
    std::int64_t wanted = std::min<std::int64_t>(count, io->length - io->position);
    auto* out = static_cast<char*>(dest);
    sf_count_t done = 0;
    // A plain file may hand its bytes over in several reads.
    while (wanted > 0) {
        const int got = io->file->Read(out + done, static_cast<unsigned>(std::min<std::int64_t>(wanted, 1 << 30)));
        if (got <= 0)
            break;
        done += got;
        wanted -= got;
    }
    io->position += done;
    io->filePosition = io->position;
    return done;
}

sf_count_t SoundIoWrite(const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t SoundIoTell(void* user)
{
    return static_cast<SSoundFileIo*>(user)->position;
}

SF_VIRTUAL_IO g_soundFileIo = {SoundIoLength, SoundIoSeek, SoundIoRead, SoundIoWrite, SoundIoTell};

// libsndfile's message without its closing full stop.
std::string SoundLibraryReason(SNDFILE* sndfile)
{
    std::string reason = sf_strerror(sndfile);
    while (!reason.empty() && (reason.back() == '.' || reason.back() == '\n'))
        reason.pop_back();
    return reason;
}

// The containers and encodings a game's sounds come in. libsndfile recognises a dozen more
// containers by their bytes and reads many more encodings inside a WAV file (GSM, G.72x, MPEG
// among them), and every one of them is more code a hostile file could reach.
bool IsReadSoundFormat(int format)
{
    const int encoding = format & SF_FORMAT_SUBMASK;
    switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
        switch (encoding) {
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_PCM_16:
        case SF_FORMAT_PCM_24:
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT:
        case SF_FORMAT_DOUBLE:
        case SF_FORMAT_ULAW:
        case SF_FORMAT_ALAW:
        case SF_FORMAT_IMA_ADPCM:
        case SF_FORMAT_MS_ADPCM:
            return true;
        default:
            return false;
        }
    case SF_FORMAT_OGG:
        return encoding == SF_FORMAT_VORBIS || encoding == SF_FORMAT_OPUS;
    case SF_FORMAT_FLAC:
        return encoding == SF_FORMAT_PCM_S8 || encoding == SF_FORMAT_PCM_16 || encoding == SF_FORMAT_PCM_24;
    default:
        return false;
    }
}

void WarnSoundFile(const std::string& name, const std::string& reason)
{
    CLog::Get().Warning(name + ": " + reason);
}

} // namespace

struct CSoundStream::SState
{
    std::string name;
    std::unique_ptr<CFile> file;
    SSoundFileIo io;
    SNDFILE* sndfile = nullptr;
    bool bad = false;

    ~SState()
    {
        if (sndfile)
            sf_close(sndfile);
    }
};

std::unique_ptr<CSoundStream> CSoundStream::Open(const std::string& name)
{
    auto state = std::make_unique<SState>();
    state->name = name;
    state->file = CFileSystem::Get().OpenUnique(name);
    if (!state->file)
        return nullptr; // the file system has said "Unable to open"
    state->io.file = state->file.get();
    state->io.length = std::max(0, state->file->GetLength());

    SF_INFO info = {};
    state->sndfile = sf_open_virtual(&g_soundFileIo, SFM_READ, &info, &state->io);
    if (!state->sndfile) {
        WarnSoundFile(name, "not a sound file (" + SoundLibraryReason(nullptr) + ")");
        return nullptr;
    }
    if (!IsReadSoundFormat(info.format)) {
        WarnSoundFile(name, "not a WAV, Ogg or FLAC file of an encoding the engine reads");
        return nullptr;
    }
    if (info.channels < 1 || info.channels > kMaxSoundChannels) {
        WarnSoundFile(name, std::to_string(info.channels) + " channels (at most " + std::to_string(kMaxSoundChannels) + ")");
        return nullptr;
    }
    if (info.samplerate < kMinSoundRate || info.samplerate > kMaxSoundRate) {
        WarnSoundFile(name, "rate " + std::to_string(info.samplerate) + " Hz (" + std::to_string(kMinSoundRate) + " to " +
                            std::to_string(kMaxSoundRate) + ")");
        return nullptr;
    }
    if (info.frames < 0) {
        WarnSoundFile(name, std::to_string(info.frames) + " frames");
        return nullptr;
    }
    // Samples beyond the 16-bit range come out at its ends rather than wrapped round.
    sf_command(state->sndfile, SFC_SET_CLIPPING, nullptr, SF_TRUE);

    std::unique_ptr<CSoundStream> stream(new CSoundStream);
    stream->m_format.channels = info.channels;
    stream->m_format.rate = info.samplerate;
    stream->m_format.frames = info.frames;
    stream->m_state = std::move(state);
    return stream;
}

CSoundStream::~CSoundStream() = default;

long CSoundStream::Read(std::int16_t* out, long frames)
{
    if (m_state->bad)
        return -1;
    if (!out || frames <= 0)
        return 0;
    const sf_count_t got = sf_readf_short(m_state->sndfile, out, frames);
    if (got > 0)
        return static_cast<long>(std::min<sf_count_t>(got, frames));
    if (sf_error(m_state->sndfile) != SF_ERR_NO_ERROR) {
        WarnSoundFile(m_state->name, "cannot be decoded (" + SoundLibraryReason(m_state->sndfile) + ")");
        m_state->bad = true;
        return -1;
    }
    return 0;
}

bool CSoundStream::Rewind()
{
    if (m_state->bad)
        return false;
    return sf_seek(m_state->sndfile, 0, SEEK_SET) == 0;
}

bool DecodeSound(const std::string& name, SSoundFormat* format, std::vector<std::int16_t>* samples)
{
    samples->clear();
    std::unique_ptr<CSoundStream> stream = CSoundStream::Open(name);
    if (!stream)
        return false;
    const SSoundFormat& found = stream->GetFormat();
    const bool known = found.frames != kSoundLengthUnknown;
    if (known && found.frames > kMaxDecodedSoundFrames) {
        WarnSoundFile(name, std::to_string(found.frames) + " frames (at most " + std::to_string(kMaxDecodedSoundFrames) +
                            " in a sound decoded whole)");
        return false;
    }
    // One frame past the limit tells a sound of unknown length that is too long.
    const std::int64_t limit = known ? found.frames : kMaxDecodedSoundFrames + 1;
    const std::size_t channels = static_cast<std::size_t>(found.channels);
    std::vector<std::int16_t> decoded;
    std::int64_t done = 0;
    while (done < limit) {
        const std::int64_t want = std::min(kSoundChunkFrames, limit - done);
        if (decoded.size() < static_cast<std::size_t>(done + want) * channels) {
            // Grows with what came, never past the claim.
            const std::int64_t grown = std::min(limit, std::max(done * 2, done + kSoundChunkFrames));
            decoded.resize(static_cast<std::size_t>(grown) * channels);
        }
        const long got = stream->Read(decoded.data() + static_cast<std::size_t>(done) * channels, static_cast<long>(want));
        if (got < 0)
            break; // warned
        if (got == 0) {
            if (known)
                WarnSoundFile(name, "truncated (" + std::to_string(done) + " of " + std::to_string(found.frames) + " frames)");
            break;
        }
        done += got;
    }
    if (done > kMaxDecodedSoundFrames) {
        WarnSoundFile(name, "more than " + std::to_string(kMaxDecodedSoundFrames) + " frames (in a sound decoded whole)");
        return false;
    }
    decoded.resize(static_cast<std::size_t>(done) * channels);
    decoded.shrink_to_fit();
    *samples = std::move(decoded);
    if (format) {
        *format = found;
        format->frames = done;
    }
    return true;
}
