/*
 * Loads materials and fonts by name and checks three things: the pointer that comes back, what is
 * written to the console and the HTML log, and what the manager remembers afterwards. One fixture
 * calls the shared material manager directly; a second reaches it through the script function
 * LoadMaterial, once Init has run. Both keep a loading scope as a member, so it lasts for the
 * whole test. The last test uses neither: it fills a local CResourceManager with probe objects and
 * reads the order of their deletion from a list.
 */
#include "render/Font.h"
#include "support/LoadingFixture.h"
#include "render/Material.h"
#include "render/MaterialManager.h"
#include "render/Resource.h"
#include "render/ResourceManager.h"
#include "script/ScriptSystem.h"
#include "support/ScriptTest.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using test::Console;
using test::InOrder;

// The search resumes one character after each hit, so overlapping matches count as well: "aa"
// occurs twice in "aaa". The word should not be empty, because an empty one matches at each
// position and gives the length plus one.
std::size_t Count(const std::string& text, const std::string& word)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++count;
    return count;
}

class MaterialManagerTest : public ::testing::Test
{
protected:
    CMaterialManager& Manager() { return CMaterialManager::Get(); }

    test::CLoadingScope m_loading;
};

TEST_F(MaterialManagerTest, ImagesCannotBecomeTexturesWithoutAWindow)
{
    struct Case
    {
        const char* name;
        std::optional<std::string> bytes; // none: no such file
        std::vector<std::string> lines;   // after "Loading material <name>"; a trailing '*' matches any rest
    };
    const Case cases[] = {
        {"even.tga", test::Tga(2, 4),
         {"\tWARNING: Unable to create texture: no video mode has been set", "\tERROR: Could create material even.tga",
          "\tWARNING: Unable to load material!"}},
        // A name without extension is read as TGA, so it gets as far as the texture.
        {"noextension", test::Tga(1, 1),
         {"\tWARNING: Unable to create texture: no video mode has been set",
          "\tERROR: Could create material noextension", "\tWARNING: Unable to load material!"}},
        // Odd sizes are refused before the window is asked for.
        {"odd.tga", test::Tga(3, 2), {"\tERROR: Could create material odd.tga", "\tWARNING: Unable to load material!"}},
        {"absent.tga", std::nullopt,
         {"\tWARNING: Unable to open absent.tga", "\tWARNING: Unable to load absent.tga",
          "\tWARNING: Unable to create SDL_Surface* from absent.tga: *", "\tERROR: Could create material absent.tga",
          "\tWARNING: Unable to load material!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bytes)
            test::WriteFile(c.name, *c.bytes);
        // A name that failed is not remembered: the second call tries and logs again.
        for (int attempt = 0; attempt < 2; ++attempt) {
            // The log grows over all cases and both attempts. Its length at this point lets the
            // substr below cut out the text of this attempt alone.
            const std::size_t logBefore = m_loading.LogBody().size();
            CResource* result = nullptr;
            const std::vector<std::string> lines = Console([&] { result = Manager().LoadMaterial(c.name); });
            EXPECT_EQ(nullptr, result);
            EXPECT_EQ(nullptr, Manager().FindResource(c.name));
            // The indent must return to zero on the failing path too, or the next attempt's first
            // line would no longer start at the margin.
            EXPECT_EQ(0, CLog::Get().GetIndent());

            // This must stop the test on a mismatch, since the loop below reads lines[i + 1]
            // unchecked. The extra one is the "Loading material" line, which the table leaves out.
            ASSERT_EQ(c.lines.size() + 1, lines.size()) << ::testing::PrintToString(lines);
            EXPECT_EQ(std::string("Loading material ") + c.name, lines[0]);
            for (std::size_t i = 0; i < c.lines.size(); ++i) {
                const std::string& expected = c.lines[i];
                // Only the last character counts as a wildcard, so the '*' inside "SDL_Surface*"
                // is compared literally. Searching backwards from position 0 can match only at the
                // start, which makes the branch below a prefix test.
                if (expected.back() == '*')
                    EXPECT_EQ(0u, lines[i + 1].rfind(expected.substr(0, expected.size() - 1), 0)) << lines[i + 1];
                else
                    EXPECT_EQ(expected, lines[i + 1]);
            }
            // The HTML log nests everything between the first and the last line in one block.
            const std::string html = m_loading.LogBody().substr(logBefore);
            // The slash keeps "<blockquote>" from matching inside "</blockquote>", so the two
            // counts are independent and together show a block that is opened and closed once.
            EXPECT_EQ(1u, Count(html, "<blockquote>")) << html;
            EXPECT_EQ(1u, Count(html, "</blockquote>")) << html;
            EXPECT_TRUE(InOrder(html, {"Loading material", "<blockquote>", "<font color=\"red\"><b>ERROR:</b> Could create",
                                       "<font color=\"green\"><b>WARNING:</b> Unable to load material!",
                                       "</blockquote>"}));
        }
    }
}

TEST_F(MaterialManagerTest, AFontLoadsOnceAndIsSharedByItsExactName)
{
    CResource* first = nullptr;
    // The font file itself is missing: a font still comes into being.
    EXPECT_EQ((std::vector<std::string>{"Loading material shared.ozf", "\tWARNING: Unable to open shared.ozf",
                                        "\tWARNING: Unable to open font: shared.ozf", "Loaded material"}),
              Console([&] { first = Manager().LoadMaterial("shared.ozf"); }));
    // LoadMaterial returns the base type, so the cast tells whether a font was made. It also
    // yields null for a null pointer, which guards the GetName call below.
    ASSERT_NE(nullptr, dynamic_cast<CFont*>(first));
    EXPECT_EQ("shared.ozf", first->GetName());
    EXPECT_EQ(0, CLog::Get().GetIndent());
    EXPECT_TRUE(InOrder(m_loading.LogBody(), {"Loading material shared.ozf", "<blockquote>", "Unable to open font",
                                              "</blockquote>", "Loaded material"}));

    CResource* again = nullptr;
    // Not even the "Loading material" line appears: a known name is answered with the stored
    // object before any loading starts.
    EXPECT_EQ(std::vector<std::string>{}, Console([&] { again = Manager().LoadMaterial("shared.ozf"); }));
    EXPECT_EQ(first, again);
    EXPECT_EQ(first, Manager().FindResource("shared.ozf"));

    // Names are compared byte for byte, letter case included.
    CResource* otherCase = nullptr;
    // Four lines are as many as the first load wrote, so the other spelling went through a full
    // load of its own.
    EXPECT_EQ(4u, Console([&] { otherCase = Manager().LoadMaterial("Shared.ozf"); }).size());
    ASSERT_NE(nullptr, otherCase);
    EXPECT_NE(first, otherCase);
    EXPECT_EQ("Shared.ozf", otherCase->GetName());
    EXPECT_EQ(first, Manager().FindResource("shared.ozf"));
    // A lookup never creates anything: this spelling was not loaded, so it stays unknown although
    // two similar names exist.
    EXPECT_EQ(nullptr, Manager().FindResource("SHARED.OZF"));
}

// In "two.dots.ozf" the text after the first dot is "dots.ozf", so it is no font despite its
// ending. "plainozf" has no dot at all, and "font.ozfx" shows that the match must be complete
// rather than a prefix.
TEST_F(MaterialManagerTest, FontsAreKnownByTheTextAfterTheFirstDotInAnyLetterCase)
{
    const struct
    {
        const char* name;
        bool font;
    } cases[] = {
        {"UPPER.OZF", true}, {"mixed.Ozf", true},   {"lower.ozf", true},   {"two.dots.ozf", false},
        {"plainozf", false}, {"font.ozf.tga", false}, {"font.ozfx", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CResource* result = nullptr;
        const std::vector<std::string> lines = Console([&] { result = Manager().LoadMaterial(c.name); });
        // Both branches call lines.back(), which is undefined for an empty vector.
        ASSERT_FALSE(lines.empty());
        if (c.font) {
            EXPECT_NE(nullptr, dynamic_cast<CFont*>(result));
            EXPECT_EQ("Loaded material", lines.back());
        } else {
            // None of these files exist, so a plain material cannot load.
            EXPECT_EQ(nullptr, result);
            EXPECT_EQ("\tWARNING: Unable to load material!", lines.back());
        }
    }
}

class MaterialScriptTest : public test::CScriptTest
{
protected:
    void SetUp() override
    {
        // GoogleTest calls only the most derived SetUp, so the base version has to be called by
        // hand.
        test::CScriptTest::SetUp();
        CMaterialManager::Get().Init();
    }

    test::CLoadingScope m_loading;
};

TEST_F(MaterialScriptTest, LoadMaterialAnswersWhetherTheMaterialExists)
{
    // GoogleTest allows one stdout capture at a time, so this must be paired with the
    // GetCapturedStdout below, which here just ends the capture and drops the text.
    testing::internal::CaptureStdout();
    EXPECT_EQ("true", Eval("LoadMaterial('script.ozf')"));
    EXPECT_EQ("true", Eval("LoadMaterial('script.ozf')"));
    EXPECT_EQ("false", Eval("LoadMaterial('missing.tga')"));
    // A nil name is answered with false, whereas a wrong number of arguments raises a script
    // error.
    EXPECT_EQ("false", Eval("LoadMaterial(nil)"));
    // A wrong count raises with the last argument as the error value, and loads nothing.
    EXPECT_EQ("extra", Run("LoadMaterial('counted.ozf', 'extra')"));
    // With no arguments there is no last one to serve as the error value, so the test asks only
    // for some error text.
    EXPECT_NE("", Run("LoadMaterial()"));
    testing::internal::GetCapturedStdout();
    EXPECT_NE(nullptr, CMaterialManager::Get().FindResource("script.ozf"));
    EXPECT_EQ(nullptr, CMaterialManager::Get().FindResource("counted.ozf"));
}

// Records its destruction, so the manager's ownership shows.
class CProbeResource : public CResource
{
public:
    // The list is held by reference, so it has to outlive each probe, including the one deleted
    // after the manager is gone.
    CProbeResource(std::vector<std::string>& deaths, std::string label) : m_deaths(deaths), m_label(std::move(label)) {}
    ~CProbeResource() override { m_deaths.push_back(m_label); }
    int Load(const std::string&) override { return 0; }

private:
    std::vector<std::string>& m_deaths;
    std::string m_label;
};

TEST(ResourceManagerTest, ATakenNameIsRefusedAndTheManagerDeletesWhatItAdoptedInNameOrder)
{
    std::vector<std::string> deaths;
    // Created outside the block because the test remains its owner: the manager turns it down, and
    // the pointer is still needed after the manager's destruction.
    auto* refused = new CProbeResource(deaths, "refused");
    {
        CResourceManager manager;
        auto* b = new CProbeResource(deaths, "b");
        auto* a = new CProbeResource(deaths, "a");
        EXPECT_EQ("", b->GetName());
        // Adding is what gives a resource its name; until then GetName is empty, as the line above
        // shows.
        EXPECT_EQ(0, manager.AddResource(b, "b.res"));
        // Added after "b" on purpose. Deletion in the order a, b can then only come from the
        // names, not from the order of adding.
        EXPECT_EQ(0, manager.AddResource(a, "a.res"));
        EXPECT_EQ("b.res", b->GetName());

        EXPECT_EQ(-1, manager.AddResource(refused, "b.res"));
        // A refused resource is left untouched, without a name, and the earlier holder keeps its
        // place.
        EXPECT_EQ("", refused->GetName());
        EXPECT_EQ(b, manager.FindResource("b.res"));
        EXPECT_EQ(nullptr, manager.FindResource("B.res"));
        EXPECT_EQ(nullptr, manager.FindResource("b.res "));
    }
    // "refused" is not in the list, so the manager did not delete it and the delete below is the
    // only one.
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), deaths);
    delete refused;
}

} // namespace
