/*
 * Puts CFile through the same reads, seeks, line splits and length checks on a loose file, a
 * mapped file and an archive entry, and pins down the places where the three differ. Place must
 * come first in a test: it writes both copies of each file and starts the file system. Open then
 * picks the copy for a source and maps it if asked. Loops over the sources add a trace with the
 * source's name, because a failing line alone would not tell which one broke.
 */
#include "core/Log.h"
#include "support/TempDir.h"
#include "support/ZipWriter.h"
#include "vfs/File.h"
#include "vfs/FileSystem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Where a file's bytes come from; each reads through a different path in CFile.
enum class ESource { Plain, Mapped, Archive };

const ESource kSources[] = {ESource::Plain, ESource::Mapped, ESource::Archive};

const char* SourceName(ESource source)
{
    switch (source) {
    case ESource::Plain: return "plain";
    case ESource::Mapped: return "mapped";
    case ESource::Archive: return "archive";
    }
    // Reached only by a value outside the enumeration. With no default case above, compilers can
    // warn when a new source has no name.
    return "?";
}

class FileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CLog::Get().Open();
    }

    void TearDown() override
    {
        // TearDown runs even when an ASSERT has ended the test early, so the archive does not stay
        // mounted for the next one.
        CFileSystem::Get().Shutdown();
        CLog::Get().Close();
    }

    // Writes every file twice: loose under disk/ and inside data/pak0.pk3 under its bare
    // name, where only the search path finds it. Then starts the file system.
    void Place(const std::vector<std::pair<std::string, std::string>>& files)
    {
        for (const auto& [name, bytes] : files)
            test::WriteFile("disk/" + name, bytes);
        // Written before Init, which mounts what it finds in data/ at that moment.
        test::WriteZip("data/pak0.pk3", files);
        const std::string app = std::filesystem::read_symlink("/proc/self/exe").string();
        testing::internal::CaptureStdout();
        const int result = CFileSystem::Get().Init(app.c_str());
        testing::internal::GetCapturedStdout();
        // ASSERT returns from the function it stands in, so this helper has to return void.
        ASSERT_EQ(0, result);
    }

    // The copy of name that source reads from, mapped for ESource::Mapped.
    static std::unique_ptr<CFile> Open(ESource source, const std::string& name)
    {
        // The constructor throws when the name cannot be opened, so the pointer returned is never
        // null.
        auto file = std::make_unique<CFile>(source == ESource::Archive ? name : "disk/" + name);
        if (source == ESource::Mapped) {
            // A failed mapping is recorded here and the file is still returned, unmapped.
            EXPECT_NE(nullptr, file->Map()) << name;
        }
        return file;
    }

    test::CTempDir m_dir;
};

TEST_F(FileTest, ReadLineKeepsTheEndingAndDropsTheByteAfterACr)
{
    struct Case
    {
        // A std::string with an explicit length, so that a case can hold a zero byte, which must
        // not end the line.
        std::string bytes;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"ab\r\ncd", {"ab\r", "cd"}},
        // The byte after a CR goes whatever it is: lone-CR text loses a character.
        {"ab\rcd", {"ab\r", "d"}},
        {"ab\ncd\n", {"ab\n", "cd\n"}},
        {"\n\nx", {"\n", "\n", "x"}},
        {"ab\r", {"ab\r"}},
        {"last line", {"last line"}},
        {std::string("a\0b\n", 4), {std::string("a\0b\n", 4)}},
    };
    // One file per case, named by its index, because Place is called once with all of them.
    std::vector<std::pair<std::string, std::string>> files;
    for (std::size_t i = 0; i < cases.size(); ++i)
        files.emplace_back("lines" + std::to_string(i) + ".txt", cases[i].bytes);
    Place(files);

    for (ESource source : kSources) {
        for (std::size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(std::string(SourceName(source)) + " " + files[i].first);
            std::unique_ptr<CFile> file = Open(source, files[i].first);
            std::string line;
            for (const std::string& expected : cases[i].lines) {
                // The result counts the bytes of the line with its ending: for "ab\r\ncd" the
                // first call gives 3 for "ab\r", the LF is dropped, and the second gives 2.
                EXPECT_EQ(static_cast<int>(expected.size()), file->ReadLine(line));
                EXPECT_EQ(expected, line);
            }
            // The end is told by -1, and the string is emptied. A blank line cannot be mistaken
            // for it, as its "\n" counts as 1.
            EXPECT_EQ(-1, file->ReadLine(line));
            EXPECT_EQ("", line);
        }
    }
}

TEST_F(FileTest, ReadReturnsWhatEachSourceCopied)
{
    Place({{"digits.txt", "0123456789"}});
    struct Case
    {
        ESource source;
        int pastTheEnd; // asking 100 with 6 left
    };
    // A search-path file reports whole blocks only; the others report a short count.
    for (const Case& c : {Case{ESource::Plain, 6}, Case{ESource::Mapped, 6}, Case{ESource::Archive, 0}}) {
        SCOPED_TRACE(SourceName(c.source));
        std::unique_ptr<CFile> file = Open(c.source, "digits.txt");
        char buffer[100] = {};
        // Asking for zero bytes is an error, and it leaves the position where it was.
        EXPECT_EQ(-1, file->Read(buffer, 0));
        EXPECT_EQ(0, file->Tell());

        EXPECT_EQ(4, file->Read(buffer, 4));
        EXPECT_EQ("0123", std::string(buffer, 4));
        EXPECT_EQ(4, file->Tell());

        // Cleared so that bytes left from the first read cannot pass for the second.
        std::memset(buffer, 0, sizeof buffer);
        // All three sources copy the six bytes left and move to 10, but the archive returns 0.
        // From an archive, then, a 0 does not show that nothing was copied.
        EXPECT_EQ(c.pastTheEnd, file->Read(buffer, sizeof buffer));
        EXPECT_EQ("456789", std::string(buffer, 6));
        EXPECT_EQ(10, file->Tell());
        EXPECT_EQ(0, file->Read(buffer, 1));
    }
}

TEST_F(FileTest, SeekAndTellAgreeOnEverySource)
{
    Place({{"digits.txt", "0123456789"}});
    struct Step
    {
        int offset;
        int origin;
        int tell;
        char next; // the byte read there
    };
    // Origins are 0 for the start, 1 for the current position and 2 for the end. The one-byte read
    // after each seek counts too: the first step reads at 3 and stands at 4, so moving on by 2
    // gives 6.
    const Step steps[] = {
        {3, 0, 3, '3'}, {2, 1, 6, '6'}, {-3, 2, 7, '7'}, {-5, 1, 3, '3'}, {0, 0, 0, '0'}, {-1, 2, 9, '9'},
    };
    for (ESource source : kSources) {
        SCOPED_TRACE(SourceName(source));
        std::unique_ptr<CFile> file = Open(source, "digits.txt");
        EXPECT_EQ(10, file->GetLength());
        for (const Step& step : steps) {
            SCOPED_TRACE(testing::Message() << "Seek(" << step.offset << ", " << step.origin << ")");
            ASSERT_EQ(0, file->Seek(step.offset, step.origin));
            EXPECT_EQ(step.tell, file->Tell());
            char c = 0;
            // Reading a byte shows that the data really comes from the position Tell reports.
            ASSERT_EQ(1, file->Read(&c, 1));
            EXPECT_EQ(step.next, c);
        }
        // Origins outside 0 to 2 are refused.
        EXPECT_EQ(-1, file->Seek(0, 3));
        EXPECT_EQ(-1, file->Seek(0, -1));
        file->Rewind();
        EXPECT_EQ(0, file->Tell());
    }
}

TEST_F(FileTest, SeekOnAMappingStaysInsideIt)
{
    Place({{"digits.txt", "0123456789"}});
    std::unique_ptr<CFile> file = Open(ESource::Mapped, "digits.txt");
    struct Move
    {
        int offset;
        int origin;
        int tell;
    };
    // Targets outside the file are clamped and still reported as success: 50 from the start and 5
    // past the end both stop at 10, while 50 before the end and 1 before the start both stop at 0.
    for (const Move& move : {Move{50, 0, 10}, Move{5, 2, 10}, Move{-50, 2, 0}, Move{-1, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << "Seek(" << move.offset << ", " << move.origin << ")");
        EXPECT_EQ(0, file->Seek(move.offset, move.origin));
        EXPECT_EQ(move.tell, file->Tell());
    }
    ASSERT_EQ(0, file->Seek(8, 0));
    // Relative moves are clamped too: 8 + 100 stops at 10, where the read below finds nothing.
    EXPECT_EQ(0, file->Seek(100, 1));
    EXPECT_EQ(10, file->Tell());
    char c;
    EXPECT_EQ(0, file->Read(&c, 1));
}

TEST_F(FileTest, MapGivesTheWholeFileUntilUnmapped)
{
    // The length is given because the zero byte would otherwise end the string after "map".
    const std::string bytes("map\0me\r\nwhole", 13);
    Place({{"blob.bin", bytes}});
    std::unique_ptr<CFile> file = Open(ESource::Plain, "blob.bin");
    char skipped[3];
    // Moves the position off the start first, to show that the mapping begins at byte 0 all the
    // same.
    ASSERT_EQ(3, file->Read(skipped, 3));

    const std::uint8_t* base = file->Map();
    ASSERT_NE(nullptr, base);
    EXPECT_TRUE(file->IsMapped());
    EXPECT_EQ(base, file->GetMappedData());
    EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(base), bytes.size()));
    // Mapping again returns the existing mapping.
    EXPECT_EQ(base, file->Map());
    EXPECT_EQ(static_cast<int>(bytes.size()), file->GetLength());

    // After this call base must no longer be read through.
    file->Unmap();
    EXPECT_FALSE(file->IsMapped());
    EXPECT_EQ(nullptr, file->GetMappedData());
    // Sets the position outright, so the full read does not depend on where unmapping left it.
    file->Rewind();
    std::string all;
    EXPECT_EQ(0, file->ReadAll(all));
    EXPECT_EQ(bytes, all);
}

TEST_F(FileTest, AnArchiveFileCannotBeMappedButStillReads)
{
    Place({{"packed.txt", "inside the pk3"}});
    std::unique_ptr<CFile> file = Open(ESource::Archive, "packed.txt");
    // A refused mapping does no harm to the file: the read below still delivers everything from
    // the start.
    EXPECT_EQ(nullptr, file->Map());
    EXPECT_FALSE(file->IsMapped());
    EXPECT_EQ(nullptr, file->GetMappedData());
    std::string all;
    EXPECT_EQ(0, file->ReadAll(all));
    EXPECT_EQ("inside the pk3", all);
}

TEST_F(FileTest, AnEmptyFileHasNothingToMapOrRead)
{
    Place({{"empty.txt", ""}});
    // Mapped is left out because Open expects a mapping, and an empty file gives none.
    for (ESource source : {ESource::Plain, ESource::Archive}) {
        SCOPED_TRACE(SourceName(source));
        auto file = std::make_unique<CFile>(source == ESource::Archive ? "empty.txt" : "disk/empty.txt");
        EXPECT_EQ(nullptr, file->Map());
        EXPECT_FALSE(file->IsMapped());
        EXPECT_EQ(0, file->GetLength());
        std::string line = "stale";
        EXPECT_EQ(-1, file->ReadLine(line));
        // Starts non-empty to show that a successful read of nothing clears the string.
        std::string all = "stale";
        EXPECT_EQ(0, file->ReadAll(all));
        EXPECT_EQ("", all);
        // Left unset, since only the return codes of the two reads are checked.
        std::int32_t value;
        EXPECT_EQ(-1, file->ReadInt32(&value));
        EXPECT_EQ(-1, file->ReadInt16(&value));
    }
}

TEST_F(FileTest, ReadIntsCopyBytesInFileOrderAndFailWhenShort)
{
    Place({{"ints.bin", "\x01\x02\x03\x04\x05\x06\x07"}});
    for (ESource source : kSources) {
        SCOPED_TRACE(SourceName(source));
        std::unique_ptr<CFile> file = Open(source, "ints.bin");
        // Compared byte by byte instead of as a number, so the result does not depend on the
        // machine's byte order.
        std::uint8_t four[4] = {};
        ASSERT_EQ(0, file->ReadInt32(four));
        EXPECT_EQ((std::vector<std::uint8_t>{1, 2, 3, 4}), std::vector<std::uint8_t>(four, four + 4));
        std::uint8_t two[2] = {};
        ASSERT_EQ(0, file->ReadInt16(two));
        EXPECT_EQ((std::vector<std::uint8_t>{5, 6}), std::vector<std::uint8_t>(two, two + 2));
        // One byte left: too few for either.
        EXPECT_EQ(-1, file->ReadInt16(two));
        EXPECT_EQ(-1, file->ReadInt32(four));
        // Asked again to show that the failed reads before it have not made a later one succeed.
        EXPECT_EQ(-1, file->ReadInt16(two));
    }
}

TEST_F(FileTest, ReadAllReplacesOutWithTheRestOfTheFile)
{
    // Large enough that a plain file may hand it over in more than one read.
    std::string big(300000, '\0');
    // The letters repeat every 26 bytes, so a lost or doubled block of a power-of-two size would
    // shift them and show up.
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>('a' + i % 26);
    Place({{"big.bin", big}});
    for (ESource source : kSources) {
        SCOPED_TRACE(SourceName(source));
        std::unique_ptr<CFile> file = Open(source, "big.bin");
        char head[5];
        ASSERT_EQ(5, file->Read(head, 5));
        // Measuring the length must not move the position.
        EXPECT_EQ(static_cast<int>(big.size()), file->GetLength());
        EXPECT_EQ(5, file->Tell());

        std::string rest = "previous contents";
        ASSERT_EQ(0, file->ReadAll(rest));
        // Compared inside EXPECT_TRUE so that a failure prints a size and not 300000 letters.
        EXPECT_TRUE(rest == big.substr(5)) << "got " << rest.size() << " bytes";
        EXPECT_EQ(static_cast<int>(big.size()), file->Tell());
        // At the end ReadAll still succeeds and empties the string, so 0 alone does not mean that
        // there was data.
        ASSERT_EQ(0, file->ReadAll(rest));
        EXPECT_EQ("", rest);
    }
}

TEST_F(FileTest, ConstructingFromAnUnknownNameThrows)
{
    Place({{"known.txt", "x"}});
    // Neither a missing name nor an existing directory can be opened. The bare known.txt can,
    // although only the archive has it under that name.
    EXPECT_THROW(CFile("unknown.txt"), CFileOpenError);
    EXPECT_THROW(CFile("disk"), CFileOpenError);
    EXPECT_NO_THROW(CFile("known.txt"));
}

} // namespace
