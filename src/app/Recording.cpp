// Design notes.
//
// The layout (docs/formats.md has it for people). Integers are little-endian; "varint" is an
// unsigned LEB128 of at most 5 bytes (32 bits), "zigzag" a signed value folded into one.
//   header: "VELMREC\0", u16 format version, varint length + the engine's version text, u64
//           startup.lua's FNV-1a, u32 C seed, u32 ODE seed, i64 epoch
//   'F' frame: varint ticks since the last frame, u8 flags, then what the flags say is there:
//           1 events (varint count, each u8 type, varint code, varint unicode for a key press),
//           2 buttons (u8), 4 motion (zigzag x, y), 8 pointer (zigzag x, y from the last frame's),
//           16 toggled keys (varint count, varint keys), 32 reload (nothing follows)
//   'C' check: varint frame, u64 sum, varint count, count × u32
//   'E' end: varint frames; nothing may follow it
// Most frames of a game are a few bytes: the clock's step and a little motion.
//
// Trust. The file may be anything. Open walks every record with the same decoder the replay uses,
// so nothing that passes Open can fail later; every count is checked against what is left of the
// file before anything is reserved, key codes against the key range, and a quit must end the
// last frame. A frame count and a check's frame must agree with the frames read.

#include "app/Recording.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>

namespace {

// Turns a play-through into a compact byte stream and back, with one set of encoders for the
// writer and one checked cursor for the reader. The writer gathers header, frames and checks in a
// memory buffer that goes to disk at the header, at each check and at the finish. The reader first
// decodes the whole stream once as validation, then rewinds and hands out the records one at a
// time. Ticks and pointer positions are stored as differences, so both sides start from zero and
// must handle frames strictly in order.
constexpr char kMagic[8] = {'V', 'E', 'L', 'M', 'R', 'E', 'C', '\0'};
constexpr std::uint8_t kFrameTag = 'F';
constexpr std::uint8_t kCheckTag = 'C';
constexpr std::uint8_t kEndTag = 'E';
constexpr std::uint8_t kHasEvents = 1, kHasButtons = 2, kHasMotion = 4, kHasPointer = 8, kHasToggled = 16,
                       kReload = 32;
// The sum of the six flags above, 1+2+4+8+16+32. A new flag has to be added here too, or ReadFrame
// refuses frames that carry it.
constexpr std::uint8_t kKnownFlags = 63;
constexpr std::size_t kMaxVersionLength = 64;
// Shared by AddFrame, which trims to it, and ReadFrame, which refuses more; lowering it makes
// recordings with fuller frames unreadable.
constexpr std::uint32_t kMaxEventsPerFrame = 4096;

// Appending.
void PutByte(std::string& out, std::uint8_t byte)
{
    out.push_back(char(byte));
}

// Low seven bits go first, and the high bit marks that more follow. 300 becomes 0xAC 0x02: 300 &
// 0x7F is 0x2C, plus 0x80, then 300 >> 7 is 2. Zero still takes one byte.
void PutVarint(std::string& out, std::uint32_t value)
{
    while (value >= 0x80) {
        PutByte(out, std::uint8_t(value | 0x80));
        value >>= 7;
    }
    PutByte(out, std::uint8_t(value));
}

void PutZigzag(std::string& out, std::int32_t value)
{
    // The sign moves to the lowest bit so that small negatives stay short: 3 becomes 6 and -3
    // becomes 5. The right shift of a negative value gives all ones, which flips the doubled bits.
    PutVarint(out, (std::uint32_t(value) << 1) ^ std::uint32_t(value >> 31));
}

// Shifting the bytes out, rather than copying memory, makes the file the same whatever the host's
// byte order.
template <class T>
void PutFixed(std::string& out, T value)
{
    for (std::size_t i = 0; i < sizeof(T); ++i)
        PutByte(out, std::uint8_t(std::uint64_t(value) >> (8 * i)));
}

// Reading, every step checked against the end; a failure keeps the first reason.
struct SCursor
{
    // A reference, so the cursor must not outlive the vector it reads.
    const std::vector<std::uint8_t>& bytes;
    std::size_t at;
    std::string why;

    // Returns false so that a check can report and leave in one statement. The byte named is where
    // the cursor stands, which for a bad value is usually just past it.
    bool Fail(const std::string& reason)
    {
        if (why.empty())
            why = reason + " (at byte " + std::to_string(at) + ")";
        return false;
    }
    // Relies on at never passing the end; otherwise the unsigned subtraction would wrap to a huge
    // number and every count check built on it would pass.
    std::size_t Left() const { return bytes.size() - at; }
    bool Byte(std::uint8_t* out)
    {
        if (at >= bytes.size())
            return Fail("the recording is cut short");
        *out = bytes[at++];
        return true;
    }
    bool Varint(std::uint32_t* out)
    {
        std::uint32_t value = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            std::uint8_t byte = 0;
            if (!Byte(&byte))
                return false;
            // Four bytes have supplied 28 bits, so the fifth may hold only four more and no
            // continuation bit. FF FF FF FF 0F is the largest accepted number, 4294967295.
            if (shift == 28 && (byte & 0xF0) != 0)
                return Fail("a number is too large");
            value |= std::uint32_t(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0) {
                *out = value;
                return true;
            }
        }
        return Fail("a number is too large");
    }
    // Undoes PutZigzag: 5 splits into 2 and a low bit of 1, and 2 ^ -1 gives -3.
    bool Zigzag(std::int32_t* out)
    {
        std::uint32_t folded = 0;
        if (!Varint(&folded))
            return false;
        *out = std::int32_t(folded >> 1) ^ -std::int32_t(folded & 1);
        return true;
    }
    template <class T>
    bool Fixed(T* out)
    {
        // Tested once for the whole value, so the loop below can index without checks and a
        // failure leaves the cursor where it was.
        if (Left() < sizeof(T))
            return Fail("the recording is cut short");
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            value |= std::uint64_t(bytes[at + i]) << (8 * i);
        at += sizeof(T);
        *out = T(value);
        return true;
    }
};

bool ReadHeader(SCursor& in, SRecordingHeader* header)
{
    // The comparison looks at the start of the bytes, not at the cursor, so this must be called
    // with the cursor at 0. The length test comes first to keep memcmp inside the data.
    if (in.Left() < sizeof kMagic || std::memcmp(in.bytes.data(), kMagic, sizeof kMagic) != 0)
        return in.Fail("not a Velmar recording");
    in.at += sizeof kMagic;
    if (!in.Fixed(&header->formatVersion))
        return false;
    // Checked before the rest is read, since another format may lay out what follows differently.
    if (header->formatVersion != SRecordingHeader::kFormatVersion)
        return in.Fail("a recording of format " + std::to_string(header->formatVersion) + ", this engine reads format " +
                       std::to_string(SRecordingHeader::kFormatVersion));
    std::uint32_t length = 0;
    if (!in.Varint(&length))
        return false;
    // Both limits are needed: the first caps the text at 64 bytes, the second keeps the assign
    // below within the file.
    if (length > kMaxVersionLength || length > in.Left())
        return in.Fail("the engine's version is not readable");
    header->engineVersion.assign(reinterpret_cast<const char*>(in.bytes.data() + in.at), length);
    in.at += length;
    // && runs left to right, so these reads follow the file's order and stop at the first that
    // fails.
    return in.Fixed(&header->scriptChecksum) && in.Fixed(&header->cSeed) && in.Fixed(&header->odeSeed) &&
           in.Fixed(&header->epoch);
}

// Reads a frame's body (after its tag) into frame; lastTicks and the pointer's last place carry
// from one frame to the next.
bool ReadFrame(SCursor& in, SRecordedFrame* frame, std::uint32_t* lastTicks, int* lastX, int* lastY)
{
    using E = SInputFrame::EEvent;
    SInputFrame& input = frame->input;
    // Callers reuse one frame for many records. Parts whose flag is absent are not assigned below,
    // and events and keys are appended, so the frame has to start clean.
    input.Clear();
    std::uint32_t delta = 0;
    std::uint8_t flags = 0;
    if (!in.Varint(&delta) || !in.Byte(&flags))
        return false;
    // A frame carries no length, so a part this decoder does not know could not be skipped to find
    // the next record.
    if ((flags & ~kKnownFlags) != 0)
        return in.Fail("a frame has flags this engine does not know");
    // Unsigned addition undoes the writer's subtraction even when the clock wraps: from
    // 4294967290, a step of 10 gives 4.
    frame->ticks = *lastTicks + delta;
    *lastTicks = frame->ticks;
    frame->reload = (flags & kReload) != 0;
    if (flags & kHasEvents) {
        std::uint32_t count = 0;
        if (!in.Varint(&count))
            return false;
        // Each event takes at least two bytes.
        if (count == 0 || count > kMaxEventsPerFrame || count > in.Left() / 2)
            return in.Fail("a frame's event count is impossible");
        input.events.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint8_t type = 0;
            std::uint32_t code = 0, unicode = 0;
            if (!in.Byte(&type) || !in.Varint(&code))
                return false;
            // Compared as a plain byte before the cast, so no value above Quit's becomes an E.
            if (type > std::uint8_t(E::Quit))
                return in.Fail("an event of an unknown kind");
            const E kind = E(type);
            if (kind == E::KeyDown && !in.Varint(&unicode))
                return false;
            const bool key = kind == E::KeyDown || kind == E::KeyUp;
            // These limits come before the narrowing to 16 bits at the push_back. For events other
            // than a key press unicode is still 0 and passes.
            if ((key && code >= std::uint32_t(CInput::kKeyCount)) || (kind == E::ButtonDown && code > 255) ||
                ((kind == E::Focus || kind == E::Shown) && code > 1) || (kind == E::Quit && code != 0) ||
                unicode > 0xFFFF)
                return in.Fail("an event's code is out of range");
            // In a frame of three events a quit is accepted only at i = 2. This is what lets
            // EndsWithQuit look at the last event alone.
            if (kind == E::Quit && i + 1 != count)
                return in.Fail("a quit is not the last event of its frame");
            input.events.push_back({kind, std::uint16_t(code), std::uint16_t(unicode)});
        }
    }
    if ((flags & kHasButtons) && !in.Byte(&input.buttons))
        return false;
    if ((flags & kHasMotion) && !(in.Zigzag(&input.motionX) && in.Zigzag(&input.motionY)))
        return false;
    // The sums go through unsigned because an untrusted step could overflow an int, which is
    // undefined for signed values.
    if (flags & kHasPointer) {
        std::int32_t dx = 0, dy = 0;
        if (!in.Zigzag(&dx) || !in.Zigzag(&dy))
            return false;
        *lastX = int(std::uint32_t(*lastX) + std::uint32_t(dx));
        *lastY = int(std::uint32_t(*lastY) + std::uint32_t(dy));
    }
    // Set whether or not the pointer moved, so each frame carries an absolute place: after 100, a
    // step of -20 gives 80, and a frame without the flag stays at 80.
    input.mouseX = *lastX;
    input.mouseY = *lastY;
    if (flags & kHasToggled) {
        std::uint32_t count = 0;
        if (!in.Varint(&count))
            return false;
        // A key takes at least one byte, so the bytes left bound the count before the reserve.
        // Zero is refused because the writer omits the flag when there are no keys.
        if (count == 0 || count > std::uint32_t(CInput::kKeyCount) || count > in.Left())
            return in.Fail("a frame's key count is impossible");
        input.toggled.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t key = 0;
            if (!in.Varint(&key))
                return false;
            if (key >= std::uint32_t(CInput::kKeyCount))
                return in.Fail("a key code is out of range");
            input.toggled.push_back(std::uint16_t(key));
        }
    }
    return true;
}

bool ReadCheck(SCursor& in, std::uint32_t* frame, SWorldCheck* check)
{
    std::uint32_t count = 0;
    if (!in.Varint(frame) || !in.Fixed(&check->sum) || !in.Varint(&count))
        return false;
    // With 10 bytes left at most 2 items fit. Dividing what is left, instead of multiplying count,
    // avoids overflow; a count of zero is valid.
    if (count > in.Left() / 4)
        return in.Fail("a check's item count is impossible");
    check->items.resize(count);
    // The results can be ignored: the count check above already proved that all items are there.
    for (std::uint32_t& item : check->items)
        in.Fixed(&item);
    return true;
}

bool EndsWithQuit(const SRecordedFrame& frame)
{
    return !frame.input.events.empty() && frame.input.events.back().type == SInputFrame::EEvent::Quit;
}

} // namespace

// The writer.

CRecordingWriter::~CRecordingWriter()
{
    // Reached with an open file only when Finish has not closed it. What is still held is dropped
    // and no end record is written, so the reader refuses such a file as cut short.
    if (m_file != nullptr)
        std::fclose(m_file);
}

bool CRecordingWriter::Open(const std::string& path, const SRecordingHeader& header, std::string* why)
{
    m_path = path;
    m_file = std::fopen(path.c_str(), "wb");
    if (m_file == nullptr) {
        *why = "cannot write the recording " + path + ": " + std::strerror(errno);
        return false;
    }
    m_held.assign(kMagic, sizeof kMagic);
    PutFixed(m_held, header.formatVersion);
    // Cut to the length ReadHeader accepts; a longer text would make the whole recording
    // unreadable.
    const std::string version = header.engineVersion.substr(0, kMaxVersionLength);
    PutVarint(m_held, std::uint32_t(version.size()));
    m_held += version;
    PutFixed(m_held, header.scriptChecksum);
    PutFixed(m_held, header.cSeed);
    PutFixed(m_held, header.odeSeed);
    PutFixed(m_held, header.epoch);
    m_lastTicks = 0;
    m_lastMouseX = m_lastMouseY = 0;
    // Cleared before WriteHeld, so a failure while writing the header is kept until Finish reports
    // it.
    m_failed = false;
    WriteHeld();
    return true;
}

// Only appends to m_held. The parts must go out in the order ReadFrame takes them, as nothing but
// the flags tells them apart. A frame 16 ticks after the last with no input is three bytes: the
// tag, 0x10 and 0.
void CRecordingWriter::AddFrame(const SRecordedFrame& frame)
{
    using E = SInputFrame::EEvent;
    const SInputFrame& input = frame.input;
    const bool pointerMoved = input.mouseX != m_lastMouseX || input.mouseY != m_lastMouseY;
    std::uint8_t flags = 0;
    flags |= input.events.empty() ? 0 : kHasEvents;
    flags |= input.buttons != 0 ? kHasButtons : 0;
    flags |= (input.motionX != 0 || input.motionY != 0) ? kHasMotion : 0;
    flags |= pointerMoved ? kHasPointer : 0;
    flags |= input.toggled.empty() ? 0 : kHasToggled;
    flags |= frame.reload ? kReload : 0;
    PutByte(m_held, kFrameTag);
    // Wraps along with the clock, and the reader's addition wraps back.
    PutVarint(m_held, frame.ticks - m_lastTicks);
    PutByte(m_held, flags);
    m_lastTicks = frame.ticks;
    if (flags & kHasEvents) {
        // Of 5000 events, 4096 are written, starting at index 904.
        const std::size_t count = std::min<std::size_t>(input.events.size(), kMaxEventsPerFrame);
        PutVarint(m_held, std::uint32_t(count));
        // A frame with more events than a reader takes keeps its last ones, the quit among them.
        for (std::size_t i = input.events.size() - count; i < input.events.size(); ++i) {
            const SInputFrame::SEvent& event = input.events[i];
            PutByte(m_held, std::uint8_t(event.type));
            PutVarint(m_held, event.code);
            if (event.type == E::KeyDown)
                PutVarint(m_held, event.unicode);
        }
    }
    if (flags & kHasButtons)
        PutByte(m_held, input.buttons);
    if (flags & kHasMotion) {
        PutZigzag(m_held, input.motionX);
        PutZigzag(m_held, input.motionY);
    }
    if (flags & kHasPointer) {
        PutZigzag(m_held, std::int32_t(std::uint32_t(input.mouseX) - std::uint32_t(m_lastMouseX)));
        PutZigzag(m_held, std::int32_t(std::uint32_t(input.mouseY) - std::uint32_t(m_lastMouseY)));
        // Moved only when a step is written, so these stay equal to the place the reader has
        // reached.
        m_lastMouseX = input.mouseX;
        m_lastMouseY = input.mouseY;
    }
    if (flags & kHasToggled) {
        PutVarint(m_held, std::uint32_t(input.toggled.size()));
        for (const std::uint16_t key : input.toggled)
            PutVarint(m_held, key);
    }
}

// The reader accepts a check only if frame equals the number of frames added so far and is greater
// than the previous check's, so call this at most once after each frame.
void CRecordingWriter::AddCheck(std::uint32_t frame, const SWorldCheck& check)
{
    PutByte(m_held, kCheckTag);
    PutVarint(m_held, frame);
    PutFixed(m_held, check.sum);
    PutVarint(m_held, std::uint32_t(check.items.size()));
    for (const std::uint32_t item : check.items)
        PutFixed(m_held, item);
    WriteHeld();
}

// frames must equal the number of AddFrame calls, since the reader compares it with the frames it
// counted.
bool CRecordingWriter::Finish(std::uint32_t frames, std::string* why)
{
    if (m_file == nullptr) {
        *why = "the recording " + m_path + " was never opened";
        return false;
    }
    PutByte(m_held, kEndTag);
    PutVarint(m_held, frames);
    WriteHeld();
    // fclose stands first so that it runs even after an earlier failure; it can itself fail while
    // writing out the last data.
    m_failed = std::fclose(m_file) != 0 || m_failed;
    // Keeps the destructor from closing the file a second time.
    m_file = nullptr;
    if (m_failed)
        *why = "the recording " + m_path + " could not be written whole";
    return !m_failed;
}

void CRecordingWriter::WriteHeld()
{
    if (m_file == nullptr || m_held.empty())
        return;
    // The flush passes the data on to the system at once, so it does not wait in the stdio buffer
    // if the process dies.
    if (std::fwrite(m_held.data(), 1, m_held.size(), m_file) != m_held.size() || std::fflush(m_file) != 0)
        m_failed = true;
    // Emptied after a failure too: the lost bytes are not retried, and m_failed remembers that the
    // file has a gap.
    m_held.clear();
}

// The reader.

bool CRecordingReader::Open(std::vector<std::uint8_t> bytes, std::string* why)
{
    // Stored before decoding because the cursor refers to the member.
    m_bytes = std::move(bytes);
    m_header = {};
    m_frames = 0;
    SCursor in{m_bytes, 0, {}};
    if (!ReadHeader(in, &m_header)) {
        *why = in.why;
        // With no bytes left, Peek answers End and the Next methods take nothing after a refused
        // file.
        m_bytes.clear();
        return false;
    }
    m_recordsAt = in.at;

    // Every record, once, with the replay's own decoder.
    SRecordedFrame frame;
    SWorldCheck check;
    std::uint32_t ticks = 0, frames = 0, checkedUpTo = 0, checkFrame = 0;
    int x = 0, y = 0;
    bool quit = false, ended = false, checked = false;
    while (!ended) {
        std::uint8_t tag = 0;
        if (!in.Byte(&tag))
            break;
        if (tag == kFrameTag) {
            // Only a further frame is refused here; a check of the world after the final frame may
            // still follow.
            if (quit) {
                in.Fail("a frame follows the frame that ended the game");
                break;
            }
            if (frames == std::numeric_limits<std::uint32_t>::max()) {
                in.Fail("too many frames");
                break;
            }
            if (!ReadFrame(in, &frame, &ticks, &x, &y))
                break;
            ++frames;
            quit = EndsWithQuit(frame);
        } else if (tag == kCheckTag) {
            if (!ReadCheck(in, &checkFrame, &check))
                break;
            // The checked flag lets a first check at frame 0 through, as checkedUpTo also starts
            // at 0. A second check at 0 is then refused.
            if (checkFrame != frames || (checked && checkFrame <= checkedUpTo)) {
                in.Fail("a check is out of place");
                break;
            }
            checked = true;
            checkedUpTo = checkFrame;
        } else if (tag == kEndTag) {
            std::uint32_t count = 0;
            if (!in.Varint(&count))
                break;
            if (count != frames) {
                in.Fail("the end counts " + std::to_string(count) + " frames, the recording holds " +
                        std::to_string(frames));
                break;
            }
            // Tested before ended is set, so trailing bytes refuse the whole recording.
            if (in.Left() != 0) {
                in.Fail("bytes follow the end");
                break;
            }
            ended = true;
        } else {
            in.Fail("an unknown record");
            break;
        }
    }
    if (!ended) {
        *why = in.why.empty() ? "the recording is cut short: it has no end" : in.why;
        m_bytes.clear();
        return false;
    }
    m_frames = frames;
    // The pass above used its own local ticks and pointer. The replay restarts at the first record
    // with the same zeros, so its differences add up to the same values.
    m_at = m_recordsAt;
    m_lastTicks = 0;
    m_lastMouseX = m_lastMouseY = 0;
    return true;
}

bool CRecordingReader::OpenFile(const std::string& path, std::string* why)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        *why = "cannot read the recording " + path + ": " + std::strerror(errno);
        return false;
    }
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    file.seekg(0, std::ios::beg);
    // The sign is tested first, since tellg gives -1 on failure and would turn huge as unsigned.
    // The size is limited before the vector is allocated.
    if (size < 0 || std::uint64_t(size) > kMaxFileSize) {
        *why = "the recording " + path + " is not a readable file of at most 1 GB";
        return false;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!file.read(reinterpret_cast<char*>(bytes.data()), size)) {
        *why = "cannot read the recording " + path;
        return false;
    }
    if (!Open(std::move(bytes), why)) {
        *why = "the recording " + path + " cannot be replayed: " + *why;
        return false;
    }
    return true;
}

// The end record is never stepped over, so End is the answer from then on. Before any Open the
// byte vector is empty, which also gives End.
CRecordingReader::ERecord CRecordingReader::Peek() const
{
    if (m_at >= m_bytes.size())
        return ERecord::End;
    switch (m_bytes[m_at]) {
    case kFrameTag:
        return ERecord::Frame;
    case kCheckTag:
        return ERecord::Check;
    default:
        return ERecord::End;
    }
}

// A check standing next blocks this until NextCheck takes it, so callers choose by Peek. The
// cursor starts one byte on, past the tag.
bool CRecordingReader::NextFrame(SRecordedFrame* frame)
{
    if (Peek() != ERecord::Frame)
        return false;
    SCursor in{m_bytes, m_at + 1, {}};
    if (!ReadFrame(in, frame, &m_lastTicks, &m_lastMouseX, &m_lastMouseY))
        return false; // Open read it whole: never
    // Advanced only once the record is decoded whole.
    m_at = in.at;
    return true;
}

// Leaves the running ticks and pointer alone, so a check between two frames does not disturb their
// differences.
bool CRecordingReader::NextCheck(std::uint32_t* frame, SWorldCheck* check)
{
    if (Peek() != ERecord::Check)
        return false;
    SCursor in{m_bytes, m_at + 1, {}};
    if (!ReadCheck(in, frame, check))
        return false;
    m_at = in.at;
    return true;
}
