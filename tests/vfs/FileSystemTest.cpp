/*
 * Starts the process-wide file system on a data/ folder that each test lays out for itself, then
 * opens names through it and compares the bytes, the console output and the lines added to
 * log.html. The fixture opens the log first and notes its length, so LogBody can return just what
 * came later. Tests fill data/ before they call Init, because the mounts are made from the folder
 * as it stands then. Console and log lines pass through the same filter, which keeps the expected
 * counts independent of where the test program lies.
 */
#include "core/Log.h"
#include "support/LoadingFixture.h"
#include "support/TempDir.h"
#include "support/ZipWriter.h"
#include "vfs/FileSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Reads from the file's current position to its end. EXPECT is used because ASSERT cannot leave a
// function that returns a value; a failed read is recorded and the caller's comparison still runs.
std::string Contents(CFile& file)
{
    std::string bytes;
    EXPECT_EQ(0, file.ReadAll(bytes));
    return bytes;
}

class FileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CLog::Get().Open();
        // Measured right after opening, before any test can log, so that LogBody can cut this much
        // off the front.
        m_headerSize = test::ReadFile("log.html").size();
    }

    void TearDown() override
    {
        // PhysicsFS is process-wide: a failed test must not leave it mounted for the next one.
        CFileSystem::Get().Shutdown();
        // Closed last, so the log is open for as long as the file system is.
        CLog::Get().Close();
    }

    // Starts the file system on data/ as it is now; the console lines it printed go to console.
    int Init(std::vector<std::string>* console = nullptr)
    {
        // On Linux this link leads to the running test program, whose path Init is given.
        const std::string app = std::filesystem::read_symlink("/proc/self/exe").string();
        // GoogleTest allows one stdout capture at a time, so a test must not call Init while it is
        // capturing output itself.
        testing::internal::CaptureStdout();
        const int result = CFileSystem::Get().Init(app.c_str());
        const std::string printed = testing::internal::GetCapturedStdout();
        // Without a console argument the captured text is dropped, which keeps mount messages out
        // of the test's own output.
        if (console)
            *console = WithoutEngineShare(test::Lines(printed));
        return result;
    }

    // The lines without the one that mounts the engine's own share folder last, when the program
    // has one beside it (the build tree keeps one, as an install does): the install test's matter.
    static std::vector<std::string> WithoutEngineShare(std::vector<std::string> lines)
    {
        const std::string program = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
        // An empty result means there is no share folder beside the program, and the lines go back
        // as they came.
        const std::string share = CFileSystem::FindInstalledShareFolder(program);
        if (share.empty())
            return lines;
        const std::string mount = "Added " + share + " to search path";
        // Searched for inside the line, not compared with the whole of it, because in log.html the
        // same message stands between font tags.
        std::erase_if(lines, [&](const std::string& line) { return line.find(mount) != std::string::npos; });
        return lines;
    }

    // The lines written to log.html since SetUp.
    std::vector<std::string> LogBody() const
    {
        return WithoutEngineShare(test::Lines(test::ReadFile("log.html").substr(m_headerSize)));
    }

    // As a member it is built before SetUp and destroyed after TearDown, so it outlives both the
    // open log and the mounts.
    test::CTempDir m_dir;
    std::size_t m_headerSize = 0;
};

TEST_F(FileSystemTest, InitMountsEveryDataEntryInNameOrderAndLogsEach)
{
    // Created against name order so the listing order cannot pass for sorting.
    test::WriteZip("data/c.zip", {{"from_c.txt", "c"}});
    // Must leave no trace: the exact comparisons below would fail on a line about it.
    test::WriteFile("data/notes.txt", "not an archive, not a folder");
    test::WriteZip("data/b.pk3", {{"from_b.txt", "b"}});
    test::WriteFile("data/a/from_a.txt", "a");

    std::vector<std::string> console;
    ASSERT_EQ(0, Init(&console));

    EXPECT_EQ((std::vector<std::string>{
                  "Added data/a to search path",
                  "Added data/b.pk3 to search path",
                  "Added data/c.zip to search path",
              }),
              console);
    // The log carries the same messages in the same order, each wrapped in blue markup with a
    // space before the closing tag.
    EXPECT_EQ((std::vector<std::string>{
                  "<font color=\"blue\">Added data/a to search path </font><br>",
                  "<font color=\"blue\">Added data/b.pk3 to search path </font><br>",
                  "<font color=\"blue\">Added data/c.zip to search path </font><br>",
              }),
              LogBody());

    // Each mount is a search-path root: its files open by their bare names.
    for (const auto& [name, bytes] : {std::pair{"from_a.txt", "a"}, {"from_b.txt", "b"}, {"from_c.txt", "c"}}) {
        SCOPED_TRACE(name);
        // The pointer closes the file at the end of each pass, so none is still held when TearDown
        // shuts the file system down.
        std::unique_ptr<CFile> file = CFileSystem::Get().OpenUnique(name);
        ASSERT_NE(nullptr, file);
        EXPECT_EQ(bytes, Contents(*file));
    }
}

// One bad archive must not stop the start: Init still returns 0, each unreadable archive costs one
// warning, and the sound one after them is mounted.
TEST_F(FileSystemTest, BrokenArchivesAreWarnedAboutAndSkipped)
{
    test::WriteFile("data/bad.pk3", "this is not a zip archive");
    test::WriteFile("data/broken.zip", "");
    test::WriteFile("data/readme.txt", "plain files are skipped without a word");
    // Sorted after the broken ones: mounting must go on past them.
    test::WriteZip("data/good.pk3", {{"inside.txt", "good"}});

    std::vector<std::string> console;
    ASSERT_EQ(0, Init(&console));

    // ASSERT, because the lines are indexed next. Four entries give three lines, since readme.txt
    // gets none.
    ASSERT_EQ(3u, console.size());
    // rfind with position 0 matches at the very start or not at all, so this checks the prefix and
    // leaves the rest of the wording open.
    EXPECT_EQ(0u, console[0].rfind("WARNING: ", 0)) << console[0];
    EXPECT_NE(std::string::npos, console[0].find("data/bad.pk3")) << console[0];
    EXPECT_EQ(0u, console[1].rfind("WARNING: ", 0)) << console[1];
    EXPECT_NE(std::string::npos, console[1].find("data/broken.zip")) << console[1];
    EXPECT_EQ("Added data/good.pk3 to search path", console[2]);

    const std::vector<std::string> body = LogBody();
    ASSERT_EQ(3u, body.size());
    EXPECT_EQ(0u, body[0].rfind("<font color=\"green\"><b>WARNING:</b> ", 0)) << body[0];
    EXPECT_EQ(0u, body[1].rfind("<font color=\"green\"><b>WARNING:</b> ", 0)) << body[1];

    std::unique_ptr<CFile> file = CFileSystem::Get().OpenUnique("inside.txt");
    ASSERT_NE(nullptr, file);
    EXPECT_EQ("good", Contents(*file));
}

// The order is working directory, then loose files under data/, then archives. Each copy's content
// names its place, so the bytes read tell which source won: data_and_archive.txt, absent from the
// working directory, must give "data".
TEST_F(FileSystemTest, OpenTakesTheFirstSourceThatHasTheName)
{
    struct Case
    {
        const char* name;
        // A null in this or the next two fields means that no copy is put in that place.
        const char* inWorkingDir;
        const char* inData;
        const char* inArchive;
        const char* expected;
    };
    const Case cases[] = {
        {"everywhere.txt", "working", "data", "archive", "working"},
        {"work_and_archive.txt", "working", nullptr, "archive", "working"},
        {"work_and_data.txt", "working", "data", nullptr, "working"},
        {"data_and_archive.txt", nullptr, "data", "archive", "data"},
        {"archive_only.txt", nullptr, nullptr, "archive", "archive"},
        {"maps/deep/level.ozm", nullptr, nullptr, "archive", "archive"},
        {"maps/plain.ozm", nullptr, "data", nullptr, "data"},
    };
    // Gathered over the whole loop because the archive is written in one go, and that must happen
    // before Init mounts it.
    std::vector<std::pair<std::string, std::string>> archive;
    for (const Case& c : cases) {
        if (c.inWorkingDir)
            test::WriteFile(c.name, c.inWorkingDir);
        if (c.inData)
            test::WriteFile(std::string("data/") + c.name, c.inData);
        if (c.inArchive)
            archive.emplace_back(c.name, c.inArchive);
    }
    test::WriteZip("data/pak0.pk3", archive);
    ASSERT_EQ(0, Init());

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Open hands out a plain pointer that has to be given back through Close, unlike
        // OpenUnique.
        CFile* file = CFileSystem::Get().Open(c.name);
        ASSERT_NE(nullptr, file);
        EXPECT_EQ(c.expected, Contents(*file));
        EXPECT_EQ(0, CFileSystem::Get().Close(file));
    }
}

TEST_F(FileSystemTest, ANameFoundNowhereGivesNullAndOneWarningWithTheNameAsGiven)
{
    test::WriteZip("data/pak0.pk3", {{"sounds/other.ogg", "x"}});
    ASSERT_EQ(0, Init());
    // Init has logged its mount by now, so the count is taken here and the failed open must add
    // exactly one line.
    const std::size_t before = LogBody().size();

    testing::internal::CaptureStdout();
    CFile* file = CFileSystem::Get().Open("sounds/missing.ogg");
    const std::string console = testing::internal::GetCapturedStdout();

    EXPECT_EQ(nullptr, file);
    EXPECT_EQ("WARNING: Unable to open sounds/missing.ogg\n", console);
    const std::vector<std::string> body = LogBody();
    ASSERT_EQ(before + 1, body.size());
    EXPECT_EQ("<font color=\"green\"><b>WARNING:</b> Unable to open sounds/missing.ogg </font><br>", body.back());
    // Closing the null from a failed open is answered with -1.
    EXPECT_EQ(-1, CFileSystem::Get().Close(nullptr));
}

// Covers a folder in each place that is searched: the working directory, data/ and an archive.
// Each must be refused like a missing name, since on Linux opening a directory for reading can
// succeed and fail only at the first read.
TEST_F(FileSystemTest, DirectoriesAreNotOpenedAsFiles)
{
    std::filesystem::create_directories("folder_here");
    test::WriteFile("data/folder_in_data/file.txt", "x");
    test::WriteFile("data/maps/level.ozm", "x");
    test::WriteZip("data/pak0.pk3", {{"textures/wall.tga", "x"}});
    ASSERT_EQ(0, Init());

    for (const char* name : {"folder_here", "folder_in_data", "maps", "textures"}) {
        SCOPED_TRACE(name);
        testing::internal::CaptureStdout();
        std::unique_ptr<CFile> file = CFileSystem::Get().OpenUnique(name);
        const std::string console = testing::internal::GetCapturedStdout();
        EXPECT_EQ(nullptr, file);
        EXPECT_EQ("WARNING: Unable to open " + std::string(name) + "\n", console);
    }
}

TEST_F(FileSystemTest, ShutdownUnmountsTheArchivesButPlainFilesStillOpen)
{
    test::WriteZip("data/pak0.pk3", {{"packed.txt", "packed"}});
    test::WriteFile("data/loose.txt", "loose");
    ASSERT_EQ(0, Init());
    // Proves that the archive was mounted, so the null after Shutdown can be put down to the
    // shutdown. The temporary pointer closes the file at the end of this statement, before
    // Shutdown runs.
    ASSERT_NE(nullptr, CFileSystem::Get().OpenUnique("packed.txt"));

    EXPECT_EQ(0, CFileSystem::Get().Shutdown());
    // Captured and thrown away: the expected warning would only clutter the output.
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, CFileSystem::Get().OpenUnique("packed.txt"));
    testing::internal::GetCapturedStdout();
    std::unique_ptr<CFile> loose = CFileSystem::Get().OpenUnique("loose.txt");
    ASSERT_NE(nullptr, loose);
    EXPECT_EQ("loose", Contents(*loose));
    // A second Shutdown succeeds too, which TearDown relies on after a test that has already shut
    // down.
    EXPECT_EQ(0, CFileSystem::Get().Shutdown());

    // The engine starts again after a shutdown, as a restart does.
    ASSERT_EQ(0, Init());
    EXPECT_NE(nullptr, CFileSystem::Get().OpenUnique("packed.txt"));
}

TEST(FileSystemTypeTest, TheTextAfterTheFirstDotPicksTheType)
{
    // The whole text after the first dot is compared, ignoring case. So "a.b.tga" yields "b.tga"
    // and "textures.old/wall.tga" yields "old/wall.tga", and neither is a known type; a trailing
    // space or an extra letter spoils the match as well.
    const std::pair<const char*, int> cases[] = {
        {"font.ozf", FILETYPE_OZF},
        {"sky.bmp", FILETYPE_BMP},
        {"wall.tga", FILETYPE_TGA},
        {"icon.png", FILETYPE_PNG},
        {"photo.jpg", FILETYPE_JPG},
        {"x.jpeg", FILETYPE_JPG},
        {"ship.md3", FILETYPE_MD3},
        {"rock.obj", FILETYPE_OBJ},
        {"level.ozm", FILETYPE_OZM},
        {"model.oz3", FILETYPE_OZ3},
        {"music.ogg", FILETYPE_OGG},
        {"voice.mp3", FILETYPE_MP3},
        {"click.wav", FILETYPE_WAV},
        {"Sky.Png", FILETYPE_PNG},
        {"SONG.OGG", FILETYPE_OGG},
        {".png", FILETYPE_PNG},
        {"noext", FILETYPE_UNKNOWN},
        {"", FILETYPE_UNKNOWN},
        {"trailing.", FILETYPE_UNKNOWN},
        {"notes.txt", FILETYPE_UNKNOWN},
        {"a.b.tga", FILETYPE_UNKNOWN},
        {"player.lower.md3", FILETYPE_UNKNOWN},
        {"textures.old/wall.tga", FILETYPE_UNKNOWN},
        {"wall.tga ", FILETYPE_UNKNOWN},
        {"pic.pngx", FILETYPE_UNKNOWN},
    };
    // The quotes make the empty name and the trailing space visible in a failure message.
    for (const auto& [name, type] : cases)
        EXPECT_EQ(type, CFileSystem::GetFileType(name)) << '"' << name << '"';
}

} // namespace
