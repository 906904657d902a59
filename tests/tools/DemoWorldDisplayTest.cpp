// The demo world as the build assembles it: the engine, started on a copy of the game
// folder's data (game/data/ in the build tree), loads everything velmar-demo-world made,
// meshes and textures through demo.pk3, without a warning, and finds the demo's sounds in
// it too; the walker stands and swings its legs, and a frame of the arena shows the
// terrain's colours and the props. That frame is kept as demo-world.png beside this test's
// build folder, for people to look at.

#include "support/LoadingFixture.h"
#include "support/VideoTest.h"

#include "game/NPC.h"
#include "game/Terrain.h"
#include "game/TerrainBlock.h"
#include "model/Model.h"
#include "model/ModelManager.h"
#include "model/ModelSubgroup.h"
#include "model/ModelTemplates.h"
#include "physics/PhysicsWorld.h"
#include "render/CameraView.h"
#include "render/Material.h"
#include "render/MaterialManager.h"

#include "PngWriter.h"

#include <ode/ode.h>
#include <physfs.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The assembled game's data folder and where to keep the frame; a build without the demo game
// (a fuzzing build) has neither, and these tests are skipped there.
#ifdef VELMAR_DEMO_GAME_DATA
constexpr const char* kGameData = VELMAR_DEMO_GAME_DATA;
constexpr const char* kFramePicture = VELMAR_DEMO_FRAME;
#else
constexpr const char* kGameData = nullptr;
constexpr const char* kFramePicture = nullptr;
#endif

// What each model of the world is made of: its bodies, model-level geometries and joints by name.
struct SModelContents
{
    const char* file;
    std::set<std::string> bodies, geoms, joints;
};

const SModelContents kModels[] = {
    {"crate.ozm", {}, {"box"}, {}},
    {"rock.ozm", {}, {"stone"}, {}},
    {"gate.ozm", {}, {"left_post", "lintel", "right_post"}, {}},
    {"robot.ozm", {"hull"}, {}, {}},
    {"rocket.ozm", {}, {}, {}},
    {"walker.ozm", {"left_leg", "right_leg", "torso"}, {}, {"left_hip", "right_hip"}},
    {"cart.ozm", {"cart"}, {}, {}},
};

template <class Map>
std::set<std::string> Keys(const Map& map)
{
    std::set<std::string> keys;
    for (const auto& entry : map)
        keys.insert(entry.first);
    return keys;
}

// True when the virtual file system finds path inside the demo archive.
bool FromArchive(const std::string& path)
{
    const char* dir = PHYSFS_getRealDir(path.c_str());
    return dir != nullptr && fs::path(dir).filename() == "demo.pk3";
}

// Console lines that tell of a problem. The engine reports every geometry directly under a
// definition's root as unknown in its first pass, before reading it as a prop's geometry.
std::vector<std::string> Complaints(const std::vector<std::string>& console)
{
    std::vector<std::string> complaints;
    for (const std::string& line : console) {
        const bool propGeometry = line == "Unknown: box_geom" || line == "Unknown: trimesh_geom";
        for (const char* word : {"WARNING", "ERROR", "nable", "NABLE", "missing", "OMG", "Unknown"})
            if (line.find(word) != std::string::npos && !propGeometry) {
                complaints.push_back(line);
                break;
            }
    }
    return complaints;
}

class DemoWorldDisplayTest : public test::CVideoTest
{
protected:
    void SetUp() override
    {
        if (kGameData == nullptr)
            GTEST_SKIP() << "this build assembles no demo game";
        fs::copy(kGameData, "data", fs::copy_options::recursive);
        test::CVideoTest::SetUp();
        OpenWindow();
    }

    CModel* Model(const std::string& file) { return dynamic_cast<CModel*>(CModelManager::Get().FindResource(file)); }

    test::CCameraHolder m_eye;
};

TEST_F(DemoWorldDisplayTest, EveryAssetLoadsThroughTheArchiveWithoutAWarning)
{
    ASSERT_FALSE(fs::exists("data/models") || fs::exists("data/textures") || fs::exists("data/sounds"))
        << "meshes, textures or sounds lie loose";
    const std::vector<std::string> console = test::Console([&] {
        EXPECT_EQ("true", Eval("LoadTerrainHeightmap('heightmap.tga')"));
        EXPECT_EQ("true", Eval("SetTerrainMaterial('textures/terrain.tga')"));
        for (const SModelContents& model : kModels)
            EXPECT_EQ("true", Eval(std::string("LoadModel('") + model.file + "')")) << model.file;
        EXPECT_EQ("true", Eval("LoadMaterial('smoke.tga') and LoadMaterial('crosshair.tga')"));
        EXPECT_EQ("", Run("props = {CreateDooDad('crate.ozm'), CreateDooDad('rock.ozm'), CreateDooDad('gate.ozm')}\n"
                          "walker = CreateNPC('walker.ozm')\n"
                          "cart = CreateNPC('cart.ozm')\n"
                          "rail = CreateSliderJoint(cart, nil)\n"
                          "robot = CreateRobot()\n"
                          "rocket = CreateRangedWeaponProjectile('rocket.ozm', 0, 1, 0, 0, 1, 0.2, 0, walker)"));
        EXPECT_EQ("3", Eval("#props"));
        for (const char* made : {"walker", "cart", "rail", "robot", "rocket", "GetNPCJoint(walker, 'left_hip')",
                                 "GetNPCJoint(walker, 'right_hip')"})
            EXPECT_EQ("true", Eval(std::string(made) + " ~= nil")) << made;
    });

    EXPECT_EQ(256u, CTerrain::Get().GetBlocks().size());
    EXPECT_TRUE(FromArchive("textures/terrain.tga"));
    // velmar-demo-sounds' files, which the game's script loads.
    for (const char* sound : {"launch", "hiss", "blast", "hum", "steps", "music"})
        EXPECT_TRUE(FromArchive(std::string("sounds/") + sound + ".ogg")) << sound;
    for (const CTerrainBlock* block : CTerrain::Get().GetBlocks())
        ASSERT_NE(nullptr, block->GetMaterial());

    for (const SModelContents& expected : kModels) {
        SCOPED_TRACE(expected.file);
        CModel* model = Model(expected.file);
        ASSERT_NE(nullptr, model);
        EXPECT_EQ(expected.bodies, Keys(model->GetBodies()));
        EXPECT_EQ(expected.geoms, Keys(model->GetGeoms()));
        EXPECT_EQ(expected.joints, Keys(model->GetJoints()));
        EXPECT_TRUE(FromArchive(model->GetMeshFile())) << model->GetMeshFile();
        ASSERT_FALSE(model->GetSubgroups().empty());
        std::set<std::string> parts;
        for (const CModel_Subgroup* part : model->GetSubgroups()) {
            parts.insert(part->m_name);
            EXPECT_GT(part->m_indexCount, 0) << part->m_name;
            ASSERT_NE(nullptr, part->m_material) << part->m_name << " has no texture";
            EXPECT_TRUE(FromArchive(part->m_material->GetName())) << part->m_material->GetName();
        }
        // Every geometry stands for a part that exists, or the object would draw nothing there.
        std::vector<const CModel_Geom*> geoms;
        for (const auto& [name, geom] : model->GetGeoms())
            geoms.push_back(geom.get());
        for (const auto& [name, body] : model->GetBodies())
            for (const auto& [geomName, geom] : body->m_geoms)
                geoms.push_back(geom.get());
        for (const CModel_Geom* geom : geoms)
            EXPECT_EQ(1u, parts.count(geom->m_subgroup)) << geom->m_name << " names " << geom->m_subgroup;
    }

    for (const char* hip : {"left_hip", "right_hip"}) {
        const CModel_Joint& joint = *Model("walker.ozm")->GetJoints().at(hip);
        EXPECT_EQ(JOINT_HINGE, joint.m_kind) << hip;
        EXPECT_TRUE(std::isfinite(joint.m_loStop[0]) && std::isfinite(joint.m_hiStop[0])) << hip << " has no stops";
    }
    EXPECT_TRUE(Model("walker.ozm")->GetBodies().at("torso")->m_root);
    const CModel_Body& hull = *Model("robot.ozm")->GetBodies().at("hull");
    EXPECT_EQ(BODY_SPHERE, hull.m_kind);
    EXPECT_LT(hull.m_size.x, 1.8f) << "a bomb appears 2 under the robot's centre: it must not start inside it";

    const std::string log = test::ReadFile("log.html");
    EXPECT_EQ(std::string::npos, log.find("WARNING:")) << log;
    EXPECT_EQ(std::string::npos, log.find("ERROR:")) << log;
    EXPECT_EQ(std::vector<std::string>{}, Complaints(console));
}

TEST_F(DemoWorldDisplayTest, TheArenaShowsTheTerrainThePropsAndAWalkerThatKeepsItsFeet)
{
    // As the start-up script sets the scene: the arena's floor lies at height 48 round world (860, 840).
    ASSERT_EQ("", Run("SetFogColor(0.7, 0.8, 0.9) SetFogNear(200) SetFogFar(1200) EnableFog()\n"
                      "LoadTerrainHeightmap('heightmap.tga') SetTerrainMaterial('textures/terrain.tga')\n"
                      "for _, m in ipairs({'crate.ozm', 'rock.ozm', 'gate.ozm', 'walker.ozm'}) do LoadModel(m) end\n"
                      "SetPosition(CreateDooDad('crate.ozm'), 830, 48.5, 840)\n"
                      "SetPosition(CreateDooDad('rock.ozm'), 842, 48, 833)\n"
                      "gate = CreateDooDad('gate.ozm') SetPosition(gate, 855, 48, 847)\n"
                      "walker = CreateNPC('walker.ozm') SetPosition(walker, 836, 48.75, 844)\n"
                      "left, right = GetNPCJoint(walker, 'left_hip'), GetNPCJoint(walker, 'right_hip')\n"
                      "SetHingeMotorForce(left, 150) SetHingeMotorForce(right, 150)"));
    auto* walker = dynamic_cast<CNPC*>(Global("walker"));
    ASSERT_NE(nullptr, walker);
    m_eye.AttachCamera();
    CCameraView* camera = m_eye.GetCamera();
    camera->position = CVector3(820, 49.6f, 840);
    camera->forward = CVector3(1, 0, 0);
    camera->up = CVector3(0, 1, 0);

    std::uint32_t ms = 0;
    for (int frame = 0; frame < 50; ++frame)
        Frame(ms += 20);
    EXPECT_NEAR(48.75f, walker->GetPosition().y, 0.1f) << "left alone, the walker stands";

    // Hips driven in turn, swapping every half second, as a game drives them.
    float lowest = 1.0f, swing = 0.0f;
    for (int frame = 0; frame < 200; ++frame) {
        const char* velocity = (frame / 25) % 2 == 0 ? "2" : "-2";
        Run(std::string("SetHingeMotorVelocity(left, ") + velocity + ") SetHingeMotorVelocity(right, -" + velocity + ")");
        Frame(ms += 20);
        lowest = std::min(lowest, walker->GetUp().y);
        swing = std::max(swing, std::abs(float(dJointGetHingeAngle(walker->FindJoint("left_hip")))));
    }
    EXPECT_GT(swing, 0.2f) << "the legs swing";
    EXPECT_GT(lowest, 0.7f) << "the torso stays upright";
    EXPECT_GT(walker->GetPosition().y, 48.5f);

    SImage frame;
    CRenderer::Get().CaptureNextFrame(&frame);
    ASSERT_EQ(0, Frame(ms += 20));
    ASSERT_EQ(kWidth, frame.width);
    std::string error;
    WritePng(kFramePicture, frame.width, frame.height, frame.rgba.data(), error);

    EXPECT_TRUE(test::Near(frame.At(160, 10), test::kSkyR, test::kSkyG, test::kSkyB)) << test::ColourText(frame.At(160, 10));
    // The ground below the horizon: grass, earth and stone, none of them the sky's blue.
    int ground = 0, total = 0;
    for (unsigned y = 180; y < kHeight; y += 3)
        for (unsigned x = 0; x < kWidth; x += 3, ++total) {
            const std::uint32_t c = frame.At(x, y);
            const int r = int(c >> 24), g = int((c >> 16) & 0xff), b = int((c >> 8) & 0xff);
            ground += (b < g && b < r && !test::Near(c, test::kSkyR, test::kSkyG, test::kSkyB, 30)) ? 1 : 0;
        }
    EXPECT_GT(ground, total * 95 / 100) << ground << " of " << total << " pixels look like ground";
    // The crate straight ahead, 10 units off and 1.1 below the eye: wood, red above green above blue.
    const std::uint32_t wood = frame.At(160, 143);
    const int r = int(wood >> 24), g = int((wood >> 16) & 0xff), b = int((wood >> 8) & 0xff);
    EXPECT_TRUE(r > g && g > b && r - b > 50) << "crate: " << test::ColourText(wood);
}

} // namespace
