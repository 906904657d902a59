// Files as every loader reads them: a plain file read from its descriptor, the same file mapped
// into memory, and a file found on the virtual file system's search path, each driven through
// a sequence of reads, seeks, line reads, whole reads, mappings and length queries.
//
// Input: two bytes giving the file's length n (modulo 4097), n bytes of content, then the
// operations, a few bytes each (FileSteps.h has the layout).
//
// Checked against a model of what each kind of file promises: every byte handed out is the
// file's byte at the position the file reported, the counts returned and the positions after
// each call are the promised ones, a mapping shows the whole file, and the length is the file's.

#include "FileSteps.h"
#include "FuzzSupport.h"

#include "vfs/File.h"
#include "vfs/FileSystem.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using fuzz::file::EFileKind;

// One open file and what it should be doing.
struct SUnderTest
{
    // How the file was opened, fixed for the whole input. Map and Unmap steps can fall on any of
    // the files, so whether one is mapped at the moment is told by mapped, not by kind.
    EFileKind kind;
    std::unique_ptr<CFile> file;
    bool mapped = false;
    std::int64_t position = 0;   // what Tell should say
    std::int64_t descriptor = 0; // a plain file's descriptor position, kept while mapped
};

std::string Describe(const SUnderTest& t, const char* what)
{
    // Indexed by the value of kind, so the order must follow EFileKind.
    static const char* const kinds[] = {"plain", "mapped", "search-path"};
    return std::string(kinds[int(t.kind)]) + " file" + (t.mapped ? " (mapped now)" : "") + ": " + what;
}

void CheckPosition(const SUnderTest& t, const char* after)
{
    const int tell = t.file->Tell();
    FUZZ_CHECK(tell == t.position, Describe(t, after) + ": Tell says " + std::to_string(tell) + ", expected " +
                                       std::to_string(t.position));
}

// Checks that got is the content starting at offset at. The range is tested before substr, which
// throws when its start lies past the end.
void CheckBytes(const SUnderTest& t, std::string_view content, std::int64_t at, std::string_view got,
                const char* what)
{
    if (got.empty())
        return; // nothing handed out, wherever the file stands
    FUZZ_CHECK(at >= 0 && at + std::int64_t(got.size()) <= std::int64_t(content.size()) &&
                   content.substr(std::size_t(at), got.size()) == got,
               Describe(t, what) + ": bytes handed out are not the file's at " + std::to_string(at));
}

// Asks for count bytes and works out what should arrive. With 10 bytes of content, position 8 and
// count 5, two bytes are left: a plain or mapped file answers 2, a search-path file answers 0, yet
// for each kind those two bytes must be in the buffer and the position must become 10.
void DoRead(SUnderTest& t, std::string_view content, unsigned count)
{
    const auto length = std::int64_t(content.size());
    std::string buffer(count, '\0');
    const std::int64_t before = t.position;
    const int result = t.file->Read(buffer.data(), count);
    if (count == 0) {
        FUZZ_CHECK(result == -1, Describe(t, "Read of 0 bytes") + " did not answer -1");
        return;
    }
    // A Seek may have left the position past the end, which would make the difference negative. At
    // position 13 of 10 bytes, available is 0 and the position stays 13.
    const std::int64_t available = std::max<std::int64_t>(0, length - before);
    const std::int64_t moved = std::min<std::int64_t>(count, available);
    if (t.kind == EFileKind::SearchPath) {
        // On the search path a read answers the full count or 0, so a short read shows only in the
        // buffer and in Tell.
        const int expected = moved == count ? int(count) : 0;
        FUZZ_CHECK(result == expected, Describe(t, "Read") + " answered " + std::to_string(result) + ", expected " +
                                           std::to_string(expected));
        CheckBytes(t, content, before, std::string_view(buffer).substr(0, std::size_t(moved)), "Read");
    } else {
        FUZZ_CHECK(result == moved, Describe(t, "Read") + " answered " + std::to_string(result) + ", expected " +
                                        std::to_string(moved));
        CheckBytes(t, content, before, std::string_view(buffer).substr(0, std::size_t(moved)), "Read");
    }
    t.position = before + moved;
    CheckPosition(t, "Read");
}

void DoSeek(SUnderTest& t, std::string_view content, int offset, int origin)
{
    const auto length = std::int64_t(content.size());
    const int result = t.file->Seek(offset, origin);
    // Origins 0, 1 and 2 count from the start, the current position and the end. Anything else
    // must be refused without moving the file.
    if (origin < 0 || origin > 2) {
        FUZZ_CHECK(result == -1, Describe(t, "Seek with an unknown origin") + " did not answer -1");
        CheckPosition(t, "a refused Seek");
        return;
    }
    const std::int64_t base = origin == 0 ? 0 : origin == 1 ? t.position : length;
    const std::int64_t target = base + offset;
    // A mapped file accepts any target and clamps it into the content: 15 back from the end of 10
    // bytes gives target -5, and the position becomes 0. Exactly at the end is allowed.
    if (t.mapped) {
        FUZZ_CHECK(result == 0, Describe(t, "Seek") + " refused");
        t.position = std::clamp<std::int64_t>(target, 0, length);
    } else if (target < 0) {
        FUZZ_CHECK(result == -1, Describe(t, "Seek before the start") + " did not answer -1");
    } else if (target > length && t.kind == EFileKind::SearchPath) {
        // Whether the search path lets a file be positioned past its end is its own affair.
        if (result == 0)
            t.position = target;
        else
            t.position = t.file->Tell();
    } else {
        // A plain file may be positioned past its end, which is why the other steps allow for a
        // position greater than the length.
        FUZZ_CHECK(result == 0, Describe(t, "Seek") + " refused " + std::to_string(target));
        t.position = target;
    }
    CheckPosition(t, "Seek");
}

// Rebuilds the expected line byte by byte from the content. The terminator stays in the line: from
// the start of "ab\r\ncd" the line is "ab\r", 3 bytes, and the position becomes 4 because the line
// feed is skipped. After "\n" nothing is skipped.
void DoReadLine(SUnderTest& t, std::string_view content)
{
    const auto length = std::int64_t(content.size());
    // Filled beforehand so that a ReadLine that leaves the string alone at the end of the file is
    // noticed.
    std::string line = "left over";
    const std::int64_t before = t.position;
    const int result = t.file->ReadLine(line);
    std::string expected;
    std::int64_t at = before;
    while (at >= 0 && at < length) {
        const char c = content[std::size_t(at++)];
        expected += c;
        if (c == '\r') {
            if (at < length)
                ++at; // the byte after a carriage return is dropped, whatever it is
            break;
        }
        if (c == '\n')
            break;
    }
    // No bytes remain, since even a blank line would hold its terminator. The expected position is
    // left as it was.
    if (expected.empty()) {
        FUZZ_CHECK(result == -1 && line.empty(), Describe(t, "ReadLine at the end") + " did not answer -1");
    } else {
        FUZZ_CHECK(result == int(expected.size()) && line == expected,
                   Describe(t, "ReadLine") + " gave a line of " + std::to_string(line.size()) + " bytes, expected " +
                       std::to_string(expected.size()));
        t.position = at;
    }
    CheckPosition(t, "ReadLine");
}

// ReadAll reads from the current position, not from the start: at position 4 of 10 bytes it must
// give the last 6. At or past the end it still succeeds, with an empty string, and the position
// does not move.
void DoReadAll(SUnderTest& t, std::string_view content)
{
    const auto length = std::int64_t(content.size());
    std::string out = "left over";
    const std::int64_t before = t.position;
    const int result = t.file->ReadAll(out);
    FUZZ_CHECK(result == 0, Describe(t, "ReadAll") + " failed");
    if (before >= length) {
        FUZZ_CHECK(out.empty(), Describe(t, "ReadAll at or past the end") + " handed out bytes");
    } else {
        FUZZ_CHECK(std::int64_t(out.size()) == length - before, Describe(t, "ReadAll") + " did not read to the end");
        CheckBytes(t, content, before, out, "ReadAll");
        t.position = length;
    }
    CheckPosition(t, "ReadAll");
}

// Width 4 selects ReadInt32, and the callers' other width, 2, selects ReadInt16. The bytes are
// compared in the order they lie in the file.
void DoReadInt(SUnderTest& t, std::string_view content, unsigned width)
{
    const auto length = std::int64_t(content.size());
    unsigned char bytes[4] = {};
    const std::int64_t before = t.position;
    const int result = width == 4 ? t.file->ReadInt32(bytes) : t.file->ReadInt16(bytes);
    const std::int64_t available = std::max<std::int64_t>(0, length - before);
    if (available >= width) {
        FUZZ_CHECK(result == 0, Describe(t, "ReadInt") + " failed with the bytes there");
        CheckBytes(t, content, before, std::string_view(reinterpret_cast<const char*>(bytes), width), "ReadInt");
    } else {
        FUZZ_CHECK(result == -1, Describe(t, "ReadInt") + " succeeded without the bytes");
    }
    // A failed read still uses up what was left: 4 bytes wanted at position 8 of 10 answers -1 and
    // leaves the position at 10.
    t.position = before + std::min<std::int64_t>(width, available);
    CheckPosition(t, "ReadInt");
}

void DoMap(SUnderTest& t, std::string_view content)
{
    const std::uint8_t* base = t.file->Map();
    // A search-path file or an empty one must refuse to map and keep its position.
    if (t.kind == EFileKind::SearchPath || content.empty()) {
        FUZZ_CHECK(base == nullptr && !t.file->IsMapped(), Describe(t, "Map") + " mapped what cannot be");
        CheckPosition(t, "a refused Map");
        return;
    }
    FUZZ_CHECK(base != nullptr && t.file->IsMapped() && t.file->GetMappedData() == base,
               Describe(t, "Map") + " failed");
    FUZZ_CHECK(std::memcmp(base, content.data(), content.size()) == 0, Describe(t, "Map") + " shows other bytes");
    // Only a first mapping saves the descriptor's position and starts at 0. Mapping again must
    // change nothing; saving then would overwrite the descriptor's position with the mapped one.
    if (!t.mapped) {
        t.descriptor = t.position;
        t.position = 0;
        t.mapped = true;
    }
    CheckPosition(t, "Map");
}

void DoUnmap(SUnderTest& t)
{
    t.file->Unmap();
    FUZZ_CHECK(!t.file->IsMapped() && t.file->GetMappedData() == nullptr, Describe(t, "Unmap") + " kept a mapping");
    // Reads and seeks made while mapped do not move the descriptor. A file mapped at position 7
    // and then moved to 3 is back at 7 once unmapped; unmapping a file that is not mapped changes
    // nothing.
    if (t.mapped) {
        t.position = t.descriptor;
        t.mapped = false;
    }
    CheckPosition(t, "Unmap");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::Start(argc, argv, fuzz::EStart::Files);
    // A folder inside data/ is put on the search path when the file system starts.
    std::filesystem::create_directories("data/pack");
    const std::string app = std::filesystem::read_symlink("/proc/self/exe").string();
    // The folder was made after fuzz::Start, so the file system is started anew to find it. The
    // files in it are written later, for each input.
    CFileSystem::Get().Shutdown();
    FUZZ_CHECK(CFileSystem::Get().Init(app.c_str()) == 0, "the file system did not start again");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::CByteReader reader(data, size);
    using namespace fuzz::file;
    const std::size_t length = (std::size_t(reader.Byte()) << 8 | reader.Byte()) % (kMaxLength + 1);
    // The expected results go by content.size(); the length drawn above only bounds the operands
    // of later steps.
    const std::string content(reader.Take(length));
    fuzz::WriteFile("plain.bin", content);
    fuzz::WriteFile("data/pack/packed.bin", content);

    // Both files must be written before this opens them. The first two entries open the same file
    // on disk through separate CFile objects, so each has its own position.
    SUnderTest files[] = {{EFileKind::Plain, std::make_unique<CFile>("plain.bin")},
                          {EFileKind::Mapped, std::make_unique<CFile>("plain.bin")},
                          {EFileKind::SearchPath, std::make_unique<CFile>("packed.bin")}};
    // Goes through DoMap so that the model is updated along with the file. With empty content the
    // mapping is refused and this file goes on unmapped.
    DoMap(files[1], content);
    for (SUnderTest& t : files) {
        FUZZ_CHECK(t.file->GetLength() == int(content.size()), Describe(t, "GetLength") + " is not the file's");
        CheckPosition(t, "opening");
    }

    for (int step = 0; step < kMaxSteps && !reader.Empty(); ++step) {
        const std::uint8_t op = reader.Byte();
        // The high four bits of the byte pick the file, and the whole byte modulo the number of
        // steps picks the operation. The files array needs an entry for each kind, in the order of
        // EFileKind.
        SUnderTest& t = files[(op >> 4) % std::uint8_t(EFileKind::Count)];
        switch (static_cast<EFileStep>(op % std::uint8_t(EFileStep::Count))) {
        case EFileStep::Read:
            // The bound lies a little above the length, so that reads past the end are asked for
            // too.
            DoRead(t, content, reader.Below(std::uint32_t(length) + 8));
            break;
        case EFileStep::Seek: {
            // Centres the offset on 0: for a length of 100, a draw from 0 to 220 becomes -110 to
            // 110, enough to overshoot either end from the other. The origin drawn next can be 3,
            // which Seek must refuse.
            const int offset = int(reader.Below(2 * std::uint32_t(length) + 21)) - int(length) - 10;
            DoSeek(t, content, offset, reader.Byte() % 4);
            break;
        }
        case EFileStep::ReadLine:
            DoReadLine(t, content);
            break;
        case EFileStep::ReadAll:
            DoReadAll(t, content);
            break;
        case EFileStep::ReadInt32:
            DoReadInt(t, content, 4);
            break;
        case EFileStep::ReadInt16:
            DoReadInt(t, content, 2);
            break;
        case EFileStep::Map:
            DoMap(t, content);
            break;
        case EFileStep::Unmap:
            DoUnmap(t);
            break;
        case EFileStep::GetLength:
            FUZZ_CHECK(t.file->GetLength() == int(content.size()), Describe(t, "GetLength") + " is not the file's");
            // Asking for the length must not move the file.
            CheckPosition(t, "GetLength");
            break;
        case EFileStep::Rewind:
        default:
            t.file->Rewind();
            // For a mapped file this resets only the mapped position; the saved descriptor
            // position still comes back on Unmap.
            t.position = 0;
            CheckPosition(t, "Rewind");
            break;
        }
    }
    return 0;
}
