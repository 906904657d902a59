// Character models (".oz3"): players assembled from three MD3 meshes joined at their tags,
// weapons from up to three meshes, the animations of animation.cfg, and a plain model whose
// mesh is an MD3. What these draw is checked in CharacterModelDisplayTest.cpp.

#include "model/MD3Fixture.h"

#include "AnimationConfig.h"
#include "BoxModel.h"
#include "MD3Writer.h"
#include "model/Model.h"
#include "model/ModelManager.h"
#include "model/ModelSubgroup.h"
#include "model/Model_MD3.h"
#include "support/ZipWriter.h"
#include "vfs/FileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using test::Console;
using test::HasLine;
using test::Joined;

using Entries = std::vector<std::pair<std::string, std::string>>;

// The three meshes of a player. The legs carry "tag_torso" as their second tag, so a link
// made at the wrong tag number shows; the torso carries "tag_weapon" before "tag_head".
struct SPlayerMeshes
{
    // These stay models rather than written bytes, so a test can change tags, surfaces or frame
    // counts before PlayerEntries turns them into files.
    md3::SModel head, upper, lower;
};

// The torso gets 3 frames and the legs 5, while the head is left with the default, which the tests
// see as one frame. A part built from the wrong mesh therefore shows up in its frame count alone.
SPlayerMeshes PlayerMeshes()
{
    md3::SBoxOptions head;
    head.name = "head";
    head.size = 0.5f;
    md3::SBoxOptions upper;
    upper.name = "upper";
    upper.frames = 3;
    upper.size = 0.8f;
    // Two tags in three frames make six records, stored frame by frame, so tag_weapon is record 0,
    // 2 and 4. Divided by three as integers these give 0, 0 and 1, the numbers expected at the
    // start of the printed position lines.
    upper.tags = {"tag_weapon", "tag_head"};
    md3::SBoxOptions lower;
    lower.name = "lower";
    lower.frames = 5;
    // Two tags in five frames give the ten records that the legs are expected to hold. Swapping
    // the names would move the torso's link from number 1 to number 0.
    lower.tags = {"tag_knee", "tag_torso"};
    return {md3::MakeBox(head), md3::MakeBox(upper), md3::MakeBox(lower)};
}

// The archive (or folder) entries of player name: its three meshes and its animation.cfg.
Entries PlayerEntries(const std::string& name, const SPlayerMeshes& meshes,
                      const std::vector<md3::SAnimation>& animations = test::TwentyFiveAnimations())
{
    const std::string dir = "models/players/" + name + "/";
    // The animation file has to stay the last entry, because the case without one drops it with
    // pop_back. The names are relative to the root of the file system, so the same list can go
    // into an archive or, through WriteUnderData, into data/.
    return {{dir + "head.md3", md3::WriteModel(meshes.head)},
            {dir + "upper.md3", md3::WriteModel(meshes.upper)},
            {dir + "lower.md3", md3::WriteModel(meshes.lower)},
            {dir + "animation.cfg", test::AnimationText(animations)}};
}

void WriteUnderData(const Entries& entries)
{
    for (const auto& [name, bytes] : entries)
        test::WriteFile("data/" + name, bytes);
}

// Makes a mesh whose frame count serves as its mark: a test that writes several files for one
// weapon tells from m_frameCount which of them a part came from.
md3::SModel Box(int frames, float size = 1.0f, std::vector<std::string> tags = {})
{
    md3::SBoxOptions options;
    options.frames = frames;
    options.size = size;
    options.tags = std::move(tags);
    return md3::MakeBox(options);
}

void ExpectNear(const CVector3& actual, float x, float y, float z)
{
    EXPECT_NEAR(x, actual.x, 1e-5f);
    EXPECT_NEAR(y, actual.y, 1e-5f);
    EXPECT_NEAR(z, actual.z, 1e-5f);
}

// The surface of a fresh loader for the same file, to compare a part's copies with.
void ExpectSameSurface(const std::string& file, int surface, const CMD3Surface& copy)
{
    // The file is named as the file system sees it, so this works for meshes in an archive as well
    // as in data/. Both sides are read from the same bytes, hence the exact comparison of floats.
    // The loader prints while it reads, and Console keeps those lines apart from the ones a test
    // checks.
    std::unique_ptr<CModelLoader_MD3> loader;
    Console([&] { loader = std::make_unique<CModelLoader_MD3>(file); });
    const CMD3Surface* source = loader->GetSurface(surface);
    // A failed assertion here leaves this helper but not the test that called it, which goes on
    // with its next check.
    ASSERT_NE(nullptr, source);
    EXPECT_EQ(source->m_vertices, copy.m_vertices);
    EXPECT_EQ(source->m_normals, copy.m_normals);
    EXPECT_EQ(source->m_texCoords, copy.m_texCoords);
    EXPECT_EQ(source->m_indices, copy.m_indices);
    EXPECT_EQ(source->m_vertexCount, copy.m_vertexCount);
    EXPECT_EQ(source->m_indexCount, copy.m_indexCount);
    EXPECT_EQ(source->m_frameCount, copy.m_frameCount);
    EXPECT_EQ("", copy.m_name) << "part surfaces carry no name";
}

// BuiltParts reports in this order, so expected lists must follow it too: "normal" before "hand",
// and "head", "upper", "lower" for a player.
const char* const kAllParts[] = {"normal", "hand", "flash", "head", "upper", "lower"};

// The names of the parts a model built, in kAllParts order.
std::vector<std::string> BuiltParts(const CModel_MD3& model)
{
    // GetPart gives null for a part that was not built, and that is the whole test for being
    // built; a part with no surfaces or tags would still be listed.
    std::vector<std::string> built;
    for (const char* name : kAllParts)
        if (model.GetPart(name) != nullptr)
            built.push_back(name);
    return built;
}

// The console lines about tags, in order.
std::vector<std::string> TagLines(const std::vector<std::string>& console)
{
    // The prefix "Num " catches both the "Num weapon tags:" lines and the "Num tags =" lines,
    // while the position lines start with a varying number and are found by their middle. The
    // order is kept because it shows that records are copied before links are made.
    std::vector<std::string> lines;
    for (const std::string& line : console)
        if (line.rfind("Num ", 0) == 0 || line.find(" Position: ") != std::string::npos)
            lines.push_back(line);
    return lines;
}

// Adds to the MD3 fixture the two steps these tests share: mounting archives written after the
// file system was started, and loading a character without the manager, so that the result code
// and the model's state after a failure can be examined.
class CharacterModelTest : public test::CMD3Test
{
protected:
    // Starts the file system again, so that archives written into data/ since are mounted.
    void Remount()
    {
        // Archives are picked up when the file system starts, so it has to be shut down and
        // started again. Init is given the path of the running program, which Linux exposes as the
        // link /proc/self/exe.
        CFileSystem::Get().Shutdown();
        const std::string app = std::filesystem::read_symlink("/proc/self/exe").string();
        int started = -1;
        Console([&] { started = CFileSystem::Get().Init(app.c_str()); });
        // This assertion returns from Remount alone. After a failed start the calling test carries
        // on, and its later load failures follow from this one.
        ASSERT_EQ(0, started);
    }

    // Loads a character file outside the manager; Load's result.
    int LoadCharacter(CModel_MD3& model, const std::string& file, std::vector<std::string>* console = nullptr)
    {
        // The starting value 99 is neither of the results the tests expect, 0 and -1, so it cannot
        // pass for an answer from Load.
        int result = 99;
        const auto printed = Console([&] { result = model.Load(file); });
        if (console)
            *console = printed;
        return result;
    }
};

TEST_F(CharacterModelTest, APlayerInAnArchiveIsJoinedAtItsTagsWithTheAnimationsOfItsFolder)
{
    Entries entries = PlayerEntries("zipped", PlayerMeshes());
    // The character file sits at the archive's root beside the models folder, so nothing of this
    // player exists loose in data/ and a successful load must have read the archive.
    entries.push_back({"zipped.oz3", "<character name=\"zipped\"/>"});
    test::WriteZip("data/pak0.pk3", entries);
    Remount();

    // Loading goes through the manager here, which returns the base type. The dynamic_cast gives
    // null both for a failed load and for a model of another class, so one assertion covers both.
    CModel* loaded = nullptr;
    const auto console = Console([&] { loaded = CModelManager::Get().LoadModel("zipped.oz3"); });
    auto* model = dynamic_cast<CModel_MD3*>(loaded);
    ASSERT_NE(nullptr, model) << Joined(console);
    EXPECT_EQ(CModel_MD3::CHARACTER_PLAYER, model->GetCharacterKind()) << "no type means a player";
    EXPECT_EQ("models/players/zipped/", model->GetPath());
    EXPECT_TRUE(test::InOrder(m_loading.LogBody(), {"Loading model zipped.oz3", "Model successfully loaded"}));
    EXPECT_TRUE(model->GetSubgroups().empty());
    EXPECT_TRUE(model->GetBodies().empty());
    EXPECT_EQ((std::vector<std::string>{"head", "upper", "lower"}), BuiltParts(*model));
    EXPECT_EQ(3, std::count(console.begin(), console.end(),
                            "Loading animation file models/players/zipped/animation.cfg"))
        << "every mesh reads the animation file beside it";

    // Tag records are printed as they are copied (tag_weapon's record number divided by three),
    // then the links are made.
    EXPECT_EQ((std::vector<std::string>{"Num weapon tags: 0", "0 Position: (0.4, 0, 0)", "0 Position: (0.4, 0.1, 0)",
                                        "1 Position: (0.4, 0.2, 0)", "Num weapon tags: 3", "Num weapon tags: 3",
                                        "Num tags = 10", "Num tags = 6", "Num tags = 6"}),
              TagLines(console))
        << Joined(console);

    const CMD3Part* head = model->GetPart("head");
    const CMD3Part* upper = model->GetPart("upper");
    const CMD3Part* lower = model->GetPart("lower");
    ASSERT_TRUE(head && upper && lower);

    EXPECT_EQ(5, lower->m_frameCount);
    EXPECT_EQ(2, lower->m_tagCount);
    // Links are counted per tag number and not per record: the legs hold 2 links for 10 records,
    // because a link stays the same in every frame while the tag's place changes.
    ASSERT_EQ(2, lower->m_linkCount);
    ASSERT_EQ(2u, lower->m_links.size());
    // Nothing hangs at tag_knee, so its link keeps a null child and is not marked for a held
    // model. Such a slot must still exist, or tag_torso would lose its number 1.
    EXPECT_EQ(nullptr, lower->m_links[0].m_child);
    EXPECT_FALSE(lower->m_links[0].m_holdsModel);
    EXPECT_EQ(upper, lower->m_links[1].m_child) << "the torso hangs at tag_torso, tag number 1";
    EXPECT_FALSE(lower->m_links[1].m_holdsModel);
    ASSERT_EQ(10u, lower->m_tags.size());
    // A record's index is frame times tags per frame plus tag number. Frame 3 of tag number 1 is 3
    // * 2 + 1 = 7 of the ten.
    EXPECT_EQ("tag_torso", lower->m_tags[3 * 2 + 1].m_name);
    // The tag stands at 0.5 in frame 0 and has risen by 0.3 by frame 3. Together with the unturned
    // axis below, this shows that positions and axes have been brought from file units and
    // directions into the engine's.
    ExpectNear(lower->m_tags[3 * 2 + 1].m_origin, 0, 0.5f + 0.3f, 0);
    ExpectNear(lower->m_tags[3 * 2 + 1].m_axes[2], 0, 0, 1);
    ASSERT_EQ(1u, lower->m_surfaces.size());
    // All frames of a surface lie in one array: 24 vertices in 5 frames with 3 coordinates make
    // 360 floats.
    EXPECT_EQ(24u * 5 * 3, lower->m_surfaces[0].m_vertices.size());
    ExpectSameSurface("models/players/zipped/lower.md3", 0, lower->m_surfaces[0]);

    EXPECT_EQ(3, upper->m_frameCount);
    ASSERT_EQ(2, upper->m_linkCount);
    // This link is marked instead of given a child because the held model is not part of the
    // figure: it is handed over with every call that draws, and may be null.
    EXPECT_TRUE(upper->m_links[0].m_holdsModel) << "the held model hangs at tag_weapon";
    EXPECT_EQ(nullptr, upper->m_links[0].m_child);
    EXPECT_EQ(head, upper->m_links[1].m_child);
    EXPECT_FALSE(upper->m_links[1].m_holdsModel);
    ASSERT_EQ(1u, upper->m_surfaces.size());
    ExpectSameSurface("models/players/zipped/upper.md3", 0, upper->m_surfaces[0]);

    EXPECT_EQ(1, head->m_frameCount);
    // Without tags a part has no links, which makes the head the end of the chain from legs to
    // torso to head.
    EXPECT_EQ(0, head->m_linkCount);
    EXPECT_TRUE(head->m_tags.empty());

    // The legs' animations start where the torso's did.
    const std::vector<md3::SAnimation> lines = test::TwentyFiveAnimations();
    // Animations 13 to 24 are expected 63 frames lower than their lines in the file say, and the
    // earlier ones unchanged. The other fields differ from one line to the next, so a shifted
    // index shows: animation 14 has 15 frames, 2 looping frames and a rate of 29.
    for (int i = 0; i < 25; ++i) {
        SCOPED_TRACE(i);
        const CMD3Animation a = model->GetAnimation(i);
        EXPECT_EQ(lines[std::size_t(i)].firstFrame - (i >= 13 ? 63 : 0), a.m_firstFrame);
        EXPECT_EQ(i + 1, a.m_numFrames);
        EXPECT_EQ(i % 3, a.m_loopingFrames);
        EXPECT_EQ(15 + i, a.m_fps);
    }
    // A second request must return the same object, not a second copy.
    EXPECT_EQ(model, CModelManager::Get().LoadModel("zipped.oz3"));
}

TEST_F(CharacterModelTest, APlayerMissingAnyOfItsMeshesIsNotLoaded)
{
    for (const char* missing : {"head", "upper", "lower"}) {
        SCOPED_TRACE(missing);
        const std::string name = std::string("no") + missing;
        Entries entries = PlayerEntries(name, PlayerMeshes());
        // The slash in the search text matters. The folder is called "nohead" and so on, so
        // searching for "head" alone would match all four entries, while "/head" matches just the
        // mesh's own file name.
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const auto& e) { return e.first.find(std::string("/") + missing) !=
                                                                 std::string::npos; }),
                      entries.end());
        // Four entries less one. This guards the filter above, since a case that removed nothing
        // or too much would test something else.
        ASSERT_EQ(3u, entries.size());
        WriteUnderData(entries);
        test::WriteFile("data/" + name + ".oz3", "<character name=\"" + name + "\" type=\"player\"/>");

        CModel* loaded = nullptr;
        const auto console = Console([&] { loaded = CModelManager::Get().LoadModel(name + ".oz3"); });
        EXPECT_EQ(nullptr, loaded);
        EXPECT_TRUE(HasLine(console, "Unable to load MD3 " + name + "!")) << Joined(console);
        EXPECT_TRUE(test::InOrder(m_loading.LogBody(), {("Loading model " + name + ".oz3").c_str(),
                                                        "Unable to load model!"}));
        // A model that failed to load must not stay registered, or a later request would be handed
        // a broken figure.
        EXPECT_EQ(nullptr, CModelManager::Get().FindResource(name + ".oz3"));
    }
}

// A weapon's meshes are looked for under "/models/weapons2/<name>/"; the leading "/" must not
// stop them being found in data/ or in an archive there.
TEST_F(CharacterModelTest, AWeaponBuildsThePartsItCanLoadFromData)
{
    md3::SModel gun = Box(2, 0.4f, {"tag_flash"});
    // One mesh that exists and one that does not: the failure of the flash must neither undo the
    // normal part nor turn the result of Load into an error. A player, by contrast, is refused
    // when one mesh is missing.
    const std::string xml = "<weapon name=\"W\" type=\"weapon\"><normal file=\"gun.md3\"/>"
                            "<flash file=\"nope.md3\"/></weapon>";
    for (const bool archived : {false, true}) {
        SCOPED_TRACE(archived ? "in an archive" : "in data/");
        const std::string name = archived ? "zipgun" : "plaingun";
        std::string file = xml;
        // The placeholder is replaced together with its quotes, three characters in all. The two
        // runs use different names, so the archived run cannot find the loose files left by the
        // first.
        file.replace(file.find("\"W\""), 3, "\"" + name + "\"");
        const Entries entries = {{"models/weapons2/" + name + "/gun.md3", md3::WriteModel(gun)},
                                 {name + ".oz3", file}};
        if (archived) {
            test::WriteZip("data/guns.pk3", entries);
            // Only the archive needs a restart; files written loose into data/ are found without
            // one.
            Remount();
        } else {
            WriteUnderData(entries);
        }

        CModel_MD3 model;
        std::vector<std::string> console;
        EXPECT_EQ(0, LoadCharacter(model, name + ".oz3", &console)) << "a weapon part that fails is skipped";
        EXPECT_EQ(CModel_MD3::CHARACTER_WEAPON, model.GetCharacterKind());
        EXPECT_EQ("/models/weapons2/" + name + "/", model.GetPath());
        EXPECT_TRUE(HasLine(console, "loading MD3: /models/weapons2/" + name + "/gun.md3")) << Joined(console);
        EXPECT_TRUE(test::InOrder(Joined(console), {("loading MD3: /models/weapons2/" + name + "/nope.md3").c_str(),
                                                    "Unable to load MD3 :("}));
        EXPECT_EQ(1, std::count(console.begin(), console.end(), "Unable to load MD3 :("));
        EXPECT_EQ((std::vector<std::string>{"normal"}), BuiltParts(model));
        const CMD3Part* normal = model.GetPart("normal");
        ASSERT_NE(nullptr, normal);
        EXPECT_EQ(2, normal->m_frameCount);
        // The count is per frame: one tag, although the two frames hold two records of it. The
        // list of links below has the same length.
        EXPECT_EQ(1, normal->m_tagCount);
        ASSERT_EQ(1u, normal->m_surfaces.size());
        EXPECT_EQ(24, normal->m_surfaces[0].m_vertexCount);
        ExpectSameSurface("/models/weapons2/" + name + "/gun.md3", 0, normal->m_surfaces[0]);
        ASSERT_EQ(1u, normal->m_links.size());
        EXPECT_EQ(nullptr, normal->m_links[0].m_child) << "a weapon links no tags";
        EXPECT_FALSE(normal->m_links[0].m_holdsModel);
        // With no animations loaded, GetAnimation answers with a still animation of one frame, so
        // a caller can ask a weapon without checking its kind first.
        EXPECT_EQ(1, model.GetAnimation(0).m_numFrames) << "weapons have no animations";
    }
}

TEST_F(CharacterModelTest, WeaponElementsAreReadInOrderAndTheLaterLoadedFileWins)
{
    const std::string dir = "data/models/weapons2/rules/";
    // The three files hold 1, 4 and 3 frames, which is how the checks at the end tell which file a
    // part was built from.
    test::WriteFile(dir + "small.md3", md3::WriteModel(Box(1)));
    test::WriteFile(dir + "gun.md3", md3::WriteModel(Box(4)));
    test::WriteFile(dir + "grip.md3", md3::WriteModel(Box(3)));
    // Four of the seven children lead to a load. The skin element is no weapon part, the first
    // normal has no attributes, and the flash gives its file under "name" instead of "file"; these
    // three are passed over without a message. The root element's own name plays no role, as the
    // type attribute decides.
    test::WriteFile("data/rules.oz3", "<w name=\"rules\" type=\"weapon\"><skin file=\"small.md3\"/>"
                                      "<normal/><normal file=\"small.md3\"/><hand file=\"grip.md3\"/>"
                                      "<normal file=\"gun.md3\"/><flash name=\"gun.md3\"/>"
                                      "<hand file=\"nope.md3\"/></w>");
    CModel_MD3 model;
    std::vector<std::string> console;
    ASSERT_EQ(0, LoadCharacter(model, "rules.oz3", &console));
    EXPECT_EQ((std::vector<std::string>{"loading MD3: /models/weapons2/rules/small.md3",
                                        "loading MD3: /models/weapons2/rules/grip.md3",
                                        "loading MD3: /models/weapons2/rules/gun.md3",
                                        "loading MD3: /models/weapons2/rules/nope.md3"}),
              [&] {
                  // Keeps just the load messages, so that their order can be compared with the
                  // order of the elements in the file.
                  std::vector<std::string> loads;
                  for (const std::string& line : console)
                      if (line.rfind("loading MD3: ", 0) == 0)
                          loads.push_back(line);
                  return loads;
              }());
    ASSERT_EQ((std::vector<std::string>{"normal", "hand"}), BuiltParts(model));
    EXPECT_EQ(4, model.GetPart("normal")->m_frameCount) << "the later normal file wins";
    // The hand keeps the 3 frames of grip.md3: a part is replaced when the new mesh has loaded,
    // not when its element is met.
    EXPECT_EQ(3, model.GetPart("hand")->m_frameCount) << "a later file that cannot be loaded wins nothing";
    EXPECT_TRUE(HasLine(console, "Unable to load MD3 :("));
}

// Damaged or odd character files and meshes: each loads what it can (or nothing) and
// none reads outside what it holds.
TEST_F(CharacterModelTest, MalformedCharacterFilesLoadWhatTheyCan)
{
    const auto player = [](const std::string& name, SPlayerMeshes meshes,
                           std::vector<md3::SAnimation> animations = test::TwentyFiveAnimations()) {
        // The capture is by value because the returned function runs later, in the loop over the
        // cases, when this lambda's parameters are gone. References would dangle.
        return [=] { WriteUnderData(PlayerEntries(name, meshes, animations)); };
    };
    // This set is left whole. Its case writes all the files and then cuts the torso's mesh short
    // on disk.
    SPlayerMeshes truncated = PlayerMeshes();
    SPlayerMeshes untagged = PlayerMeshes();
    untagged.lower.tags.clear();
    untagged.upper.tags.clear();
    // tag_torso appears only as frame 1's record of tag number 0.
    SPlayerMeshes lateTag = PlayerMeshes();
    lateTag.lower = Box(2);
    // The outer list holds one list per frame, so this is a single tag number whose name changes:
    // record 0 is tag_knee in frame 0, and record 1 is tag_torso in frame 1.
    lateTag.lower.tags = {{md3::TagFromWorld("tag_knee", {0, 0, 0})}, {md3::TagFromWorld("tag_torso", {0, 1, 0})}};
    // The legs' one surface holds four frames while the header says two, the torso's one
    // while the header says three.
    SPlayerMeshes conflicting = PlayerMeshes();
    conflicting.lower.surfaces = {test::NumberedSurface("legs", 6, 4)};
    conflicting.lower.frameCount = 2;
    // Tags are stored per header frame, so the five lists of the original legs are cut to two to
    // match the lowered count. The conflict is then between the header and the surface alone.
    conflicting.lower.tags.resize(2);
    conflicting.upper.surfaces = {test::NumberedSurface("torso", 6, 1)};
    conflicting.upper.frameCount = 3;

    // One odd file and what must come of it. Result and kind are checked separately because they
    // do not go together: a file without a root element gives 0 with no kind, while a player with
    // a damaged mesh gives -1 and is still marked as a player.
    struct SCase
    {
        const char* what;
        const char* xml; // null: no character file at all
        // Writes the meshes a case needs, and may be empty. The weapon whose children lack a file
        // attribute still gets its h.md3 on disk, so the missing attribute is what keeps the hand
        // from being built, not a missing file.
        std::function<void()> files;
        int result;
        int kind;
        std::string line; // a console line expected, or ""
        std::vector<std::string> parts;
        std::function<void(const CModel_MD3&)> check;
    };
    const std::vector<std::string> none, figure = {"head", "upper", "lower"};
    const SCase cases[] = {
        {"missing file", nullptr, nullptr, -1, CModel_MD3::CHARACTER_NONE, "", none, nullptr},
        {"not XML", "<character name=\"a\"", nullptr, -1, CModel_MD3::CHARACTER_NONE,
         "Unable to parse odd.oz3! Make sure it is valid XML!", none, nullptr},
        {"empty file", "", nullptr, -1, CModel_MD3::CHARACTER_NONE,
         "Unable to parse odd.oz3! Make sure it is valid XML!", none, nullptr},
        {"no root element", "<?xml version=\"1.0\"?><!-- nothing -->", nullptr, 0, CModel_MD3::CHARACTER_NONE, "",
         none, nullptr},
        {"player without name", "<character/>", nullptr, 0, CModel_MD3::CHARACTER_PLAYER, "", none,
         [](const CModel_MD3& m) { EXPECT_EQ("", m.GetPath()); }},
        {"weapon without name", "<character type=\"weapon\"><normal file=\"gun.md3\"/></character>", nullptr, 0,
         CModel_MD3::CHARACTER_WEAPON, "", none, nullptr},
        {"unknown type", "<character name=\"known\" type=\"robot\"/>", player("known", PlayerMeshes()), 0,
         CModel_MD3::CHARACTER_NONE, "Unknown character type robot in odd.oz3! Nothing loaded.", none, nullptr},
        {"type in other letter case", "<character name=\"known\" type=\"Weapon\"/>", player("known", PlayerMeshes()),
         0, CModel_MD3::CHARACTER_NONE, "Unknown character type Weapon in odd.oz3! Nothing loaded.", none, nullptr},
        {"truncated player mesh", "<character name=\"cut\"/>",
         [&] {
             WriteUnderData(PlayerEntries("cut", truncated));
             // This must come after the full set is written, as it replaces the torso with its
             // first 150 bytes. The head and legs stay readable, yet no part is expected: a player
             // is built whole or not at all.
             test::WriteFile("data/models/players/cut/upper.md3", md3::WriteModel(truncated.upper).substr(0, 150));
         },
         -1, CModel_MD3::CHARACTER_PLAYER, "Unable to load MD3 cut!", none, nullptr},
        {"weapon children without file",
         "<w name=\"bare\" type=\"weapon\"><normal/><hand name=\"h.md3\"/><flash File=\"f.md3\"/></w>",
         [] { test::WriteFile("data/models/weapons2/bare/h.md3", md3::WriteModel(Box(1))); }, 0,
         CModel_MD3::CHARACTER_WEAPON, "", none,
         [](const CModel_MD3& m) { EXPECT_EQ("/models/weapons2/bare/", m.GetPath()); }},
        {"three animation lines", "<character name=\"short\"/>",
         player("short", PlayerMeshes(), {{5, 6, 7, 8, ""}, {9, 10, 11, 12, ""}, {13, 14, 15, 16, ""}}), 0,
         CModel_MD3::CHARACTER_PLAYER, "Uh oh! size = 3", figure,
         [](const CModel_MD3& m) {
             // The fields of a line are first frame, frame count, looping frames and rate, so the
             // third line, 13 14 15 16, gives 14 frames at a rate of 16.
             EXPECT_EQ(5, m.GetAnimation(0).m_firstFrame);
             EXPECT_EQ(14, m.GetAnimation(2).m_numFrames);
             EXPECT_EQ(16, m.GetAnimation(2).m_fps);
             // Indices 3 and 24 belong to the usual twenty-five but are not in this file; 25 and
             // -1 lie outside any file. All get the same still animation, with a rate of 1 rather
             // than 0.
             for (const int missing : {3, 24, 25, -1}) {
                 const CMD3Animation still = m.GetAnimation(missing);
                 EXPECT_EQ(0, still.m_firstFrame) << missing;
                 EXPECT_EQ(1, still.m_numFrames) << missing;
                 EXPECT_EQ(0, still.m_loopingFrames) << missing;
                 EXPECT_EQ(1, still.m_fps) << missing;
             }
         }},
        {"no animation file", "<character name=\"mute\"/>",
         [] {
             Entries entries = PlayerEntries("mute", PlayerMeshes());
             // Drops animation.cfg, the last entry PlayerEntries makes.
             entries.pop_back();
             WriteUnderData(entries);
         },
         0, CModel_MD3::CHARACTER_PLAYER, "Unable to load animations!", figure,
         [](const CModel_MD3& m) { EXPECT_EQ(1, m.GetAnimation(13).m_numFrames); }},
        {"player without tags", "<character name=\"loose\"/>", player("loose", untagged), 0,
         CModel_MD3::CHARACTER_PLAYER, "Num tags = 0", figure,
         [](const CModel_MD3& m) {
             // All three parts exist but nothing joins them. The legs have no link that leads to
             // the torso, so drawing from the legs reaches nothing else.
             EXPECT_EQ(0, m.GetPart("lower")->m_linkCount);
             EXPECT_EQ(0, m.GetPart("upper")->m_linkCount);
         }},
        {"tag named only in a later frame", "<character name=\"late\"/>", player("late", lateTag), 0,
         CModel_MD3::CHARACTER_PLAYER, "Num tags = 2", figure,
         [](const CModel_MD3& m) {
             const CMD3Part* lower = m.GetPart("lower");
             // Two records over two frames make one tag number, hence one link. Taking the
             // position of tag_torso among all records as a link number would give 1, past the end
             // of this list.
             ASSERT_EQ(1u, lower->m_links.size());
             EXPECT_EQ(nullptr, lower->m_links[0].m_child) << "record 1 is no tag number of the legs";
         }},
        {"surface frames differ from the header's", "<character name=\"odd\"/>", player("odd", conflicting), 0,
         CModel_MD3::CHARACTER_PLAYER, "WARNING! Got conflicting number of frames inside MD3!", figure,
         [](const CModel_MD3& m) {
             const CMD3Part* lower = m.GetPart("lower");
             EXPECT_EQ(2, lower->m_frameCount);
             ASSERT_EQ(1u, lower->m_surfaces.size());
             EXPECT_EQ(4, lower->m_surfaces[0].m_frameCount) << "a surface keeps the frames it holds";
             // The length follows the surface and not the header: 6 vertices in 4 frames with 3
             // coordinates make 72 floats, where the header's two frames would account for 36.
             EXPECT_EQ(6u * 4 * 3, lower->m_surfaces[0].m_vertices.size());
             const CMD3Part* upper = m.GetPart("upper");
             EXPECT_EQ(3, upper->m_frameCount);
             // The part claims 3 frames while its surface holds 1. Code that picks a frame must
             // therefore limit it by the surface's own count, as the part's count would lead past
             // these 18 floats.
             EXPECT_EQ(1, upper->m_surfaces[0].m_frameCount);
             EXPECT_EQ(6u * 3, upper->m_surfaces[0].m_normals.size());
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case uses the same file name, so the file of the case before has to go first.
        // Otherwise a case with no character file would load its predecessor's.
        std::filesystem::remove("data/odd.oz3");
        if (c.xml)
            test::WriteFile("data/odd.oz3", c.xml);
        if (c.files)
            c.files();
        // A new model for each case, so parts, kind and animations cannot carry over from the one
        // before.
        CModel_MD3 model;
        std::vector<std::string> console;
        EXPECT_EQ(c.result, LoadCharacter(model, "odd.oz3", &console)) << Joined(console);
        EXPECT_EQ(c.kind, model.GetCharacterKind());
        if (!c.line.empty()) {
            EXPECT_TRUE(HasLine(console, c.line)) << Joined(console);
        }
        EXPECT_EQ(c.parts, BuiltParts(model));
        if (c.parts.empty()) {
            // Messages starting with "Num " come from copying and linking tags, so their absence
            // shows that a refused player was turned down before any part was begun.
            EXPECT_FALSE(test::HasLineStartingWith(console, "Num ")) << "nothing was built";
        }
        if (c.check)
            c.check(model);
    }
}

// A plain model whose mesh is an MD3 keeps every frame's vertices and one frame's texture
// coordinates in each part.
TEST_F(CharacterModelTest, ADefinitionWithAnMD3MeshKeepsEveryFrameInItsParts)
{
    md3::SModel mesh;
    // The two surfaces differ in vertex count, 6 and 3, so parts made in the wrong order or from
    // the same surface do not pass.
    mesh.surfaces = {test::NumberedSurface("blade", 6, 3), test::NumberedSurface("hilt", 3, 3)};
    test::WriteFile("data/models/sword.md3", md3::WriteModel(mesh));
    test::WriteFile("data/sword.ozm", "<model file=\"models/sword.md3\"/>");
    CModel model;
    Console([&] { EXPECT_EQ(0, model.Load("sword.ozm")); });
    ASSERT_EQ(2u, model.GetSubgroups().size());

    // A separate loader reads the same file again to give the values each part is compared with.
    std::unique_ptr<CModelLoader_MD3> loader;
    Console([&] { loader = std::make_unique<CModelLoader_MD3>("models/sword.md3"); });
    for (int i = 0; i < 2; ++i) {
        const CModel_Subgroup& part = *model.GetSubgroups()[std::size_t(i)];
        const CMD3Surface& source = *loader->GetSurface(i);
        SCOPED_TRACE(part.m_name);
        EXPECT_EQ(source.m_name, part.m_name);
        // The loader's count is for one frame and the part's is for all three: 18 vertices for the
        // blade and 9 for the hilt.
        const std::size_t v = std::size_t(source.m_vertexCount), all = v * 3;
        EXPECT_EQ(int(all), part.m_vertexCount) << "every frame's vertices";
        EXPECT_EQ(source.m_vertices, part.m_vertices);
        EXPECT_EQ(source.m_normals, part.m_normals);
        // There is room for a pair of coordinates per vertex of every frame, but just the first
        // frame's share comes from the file. For the blade that is 12 of 36 floats, and the other
        // 24 stay zero.
        ASSERT_EQ(all * 2, part.m_texCoords.size());
        EXPECT_EQ(source.m_texCoords, BlockArray<float>(part.m_texCoords.begin(), part.m_texCoords.begin() + v * 2));
        EXPECT_EQ(std::vector<float>(all * 2 - v * 2, 0.0f),
                  std::vector<float>(part.m_texCoords.begin() + v * 2, part.m_texCoords.end()))
            << "later frames have no texture coordinates of their own";
        // The indices are taken over unchanged, so they address the vertices of the first frame,
        // the one frame that also has texture coordinates. This is why a plain model shows frame 0
        // although it holds them all.
        EXPECT_EQ(source.m_indices, part.m_indices);
        EXPECT_EQ(int(source.m_indices.size()), part.m_indexCount);
    }
}

} // namespace
