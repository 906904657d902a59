// A small game left running for 30,000 frames of 16 ms: terrain, props, two
// characters firing rockets that each carry an entity, and robots that bomb,
// crash into the hills and are replaced. Nothing may grow: not the world, not
// the robots, not the entities, not the memory the process holds.
//
// There is no window: frames cost little, and nothing is drawn. Without one
// the engine has no materials, so the trail each rocket asks for is refused
// (nil, as the script expects); the smoke bursts of bombs and crashes are made
// without a material and live their two seconds as usual.

#include "support/CharacterFiles.h"
#include "support/ImageWriter.h"
#include "support/LoadingFixture.h"
#include "support/ModelFiles.h"
#include "support/ResidentMemory.h"
#include "support/WorldTest.h"

#include "game/Robot.h"
#include "model/ModelManager.h"
#include "physics/PhysicsSpace.h"
#include "physics/PhysicsWorld.h"
#include "script/ScriptableEntity.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kFrameMs = 16;
constexpr int kWarmUpFrames = 5000;
constexpr int kSampleEvery = 1000;

// 30,000 frames, or VELMAR_SOAK_FRAMES: the test command's valgrind run plays a short soak (every
// kind of object still made and destroyed many times), where a frame costs some thirty times more.
// Memory is judged only in a run long enough to have a warmed-up stretch to judge.
int Frames()
{
    const char* text = std::getenv("VELMAR_SOAK_FRAMES");
    const int frames = text != nullptr ? std::atoi(text) : 0;
    return frames > 0 ? frames : 30000;
}

// The ground is flat (height 10) south of z = 580, where the characters stand, and rolls
// between 10 and 50 elsewhere, under the robots.
std::uint32_t Height(int x, int z)
{
    if (z < 58)
        return 10;
    return 30 + std::uint32_t(std::lround(20.0 * std::sin(x * 0.35) * std::sin(z * 0.27)));
}

const char* const kStartup = R"(
math.randomseed(7)
assert(LoadTerrainHeightmap('soak_hills.tga'))
for i = 0, 11 do
  local crate = CreateDooDad('soak_crate.ozm')
  SetPosition(crate, 600 + 25 * i, 10 + 30 * (i % 3), 600 + 20 * (i % 5))
end
LoadModel('soak_walker.ozm')
LoadModel('soak_trooper.oz3')

game = CreateScriptableEntity()
for _, name in ipairs({'rockets', 'detonations', 'respawns'}) do
  CreateScriptableEntityProperty(game, name, 'number')
end
local function Count(name)
  SetScriptableEntityProperty(game, name, GetScriptableEntityProperty(game, name) + 1)
end

-- Twice a second a character aims at the robot nearest the patrol ground and fires; the
-- running character also turns, so that it runs in a small circle.
function Think(e)
  local npc = GetScriptableEntityTarget(e)
  local tick = GetScriptableEntityProperty(e, 'tick') + 1
  SetScriptableEntityProperty(e, 'tick', tick)
  if GetScriptableEntityProperty(e, 'circles') then
    SetForward(npc, math.cos(tick * 0.02), 0, math.sin(tick * 0.02))
  end
  if tick % 30 ~= 0 then return end
  local robot = GetClosestRobot(740, 60, 725)
  if robot == nil then
    -- The robots keep their own number up while one of them lives; when all crashed at once,
    -- the game brings one back (one at a time).
    if replacement == nil or GetPosition(replacement) == false then
      replacement = CreateRobot()
      SetPosition(replacement, 700 + math.random(75), 100, 700 + math.random(50))
      Count('respawns')
    end
    return
  end
  local from, to = GetPosition(npc), GetPosition(robot)
  SetNPCWeaponForward(npc, to[1] - from[1], to[2] - from[2] + 20, to[3] - from[3])
  FireWeapon(npc)
end

-- Every rocket gets an entity of its own, naming the entity of the weapon that fired it.
function Shoot(e)
  local weapon = GetScriptableEntityTarget(e)
  local aim, at = GetWeaponForward(weapon), GetPosition(weapon)
  local rocket = CreateRangedWeaponProjectile('soak_rocket.ozm', 20, aim[1] * 40, aim[2] * 40, aim[3] * 40,
                                              1, 0.3, 4, weapon)
  SetPosition(rocket, at[1] + aim[1] * 3, at[2] + aim[2] * 3 + 1, at[3] + aim[3] * 3)
  local r = CreateScriptableEntity()
  AttachScriptableEntityToTarget(r, rocket)
  CreateScriptableEntityProperty(r, 'weapon', 'handle')
  SetScriptableEntityProperty(r, 'weapon', e)
  SetScriptableEntityEventFunction(r, 'OnDetonate', 'Detonated')
  assert(CreateLinearParticleSystem(rocket, 'smoke.tga', 0.05) == nil)
  Count('rockets')
end

function Detonated(r)
  local weapon = GetScriptableEntityProperty(r, 'weapon')
  SetScriptableEntityProperty(weapon, 'hits', GetScriptableEntityProperty(weapon, 'hits') + 1)
  Count('detonations')
end

local function Shooter(model, x, circles)
  local npc = CreateNPC(model)
  SetPosition(npc, x, 14, 540)
  local gun = CreateRangedWeapon('soak_launcher.ozm', 'launcher', 'cross.tga')
  SetNPCCurrentWeapon(npc, gun)
  local g = CreateScriptableEntity()
  AttachScriptableEntityToTarget(g, gun)
  CreateScriptableEntityProperty(g, 'hits', 'number')
  SetScriptableEntityEventFunction(g, 'OnFire', 'Shoot')
  local n = CreateScriptableEntity()
  AttachScriptableEntityToTarget(n, npc)
  CreateScriptableEntityProperty(n, 'tick', 'number')
  CreateScriptableEntityProperty(n, 'circles', 'boolean')
  SetScriptableEntityProperty(n, 'circles', circles)
  SetScriptableEntityEventFunction(n, 'OnThink', 'Think')
end
Shooter('soak_walker.ozm', 720, false)
Shooter('soak_trooper.oz3', 760, true)

for i = 1, 4 do SetPosition(CreateRobot(), 690 + 20 * i, 100, 720) end
)";

// One sampled frame's figures.
struct SSample
{
    int frame;
    std::size_t objects;
    int robots;
    std::size_t entities;
    long residentKB;
};

class SoakTest : public test::CWorldTest
{
protected:
    void SetUp() override
    {
        test::CWorldTest::SetUp();
        // A heavy robot: lift and brake cannot hold it up, so it ends on the hills.
        test::WriteBoxMesh("data/soak.obj", {{"hull", {0, 0, 0}, {1, 0.5f, 1}},
                                             {"crate", {0, 0, 0}, {2, 2, 2}},
                                             {"limb", {0, 0, 0}, {0.5f, 0.5f, 0.5f}}});
        test::WriteModelDefinition("data/robot.ozm", "soak.obj",
                                   "<box_body name='hull' mass='1000' x='2' y='1' z='2'>"
                                   "<box_geom name='g' subgroup='hull' size_x='2' size_y='1' size_z='2'/></box_body>");
        test::WriteModelDefinition("data/rocket.ozm", "soak.obj", "");
        test::WriteModelDefinition("data/soak_rocket.ozm", "soak.obj", "");
        test::WriteModelDefinition("data/soak_launcher.ozm", "soak.obj", "");
        test::WriteModelDefinition("data/soak_crate.ozm", "soak.obj",
                                   "<box_geom name='shell' subgroup='crate' size_x='4' size_y='4' size_z='4'/>");
        test::WriteModelDefinition(
            "data/soak_walker.ozm", "soak.obj",
            "<box_body name='a_leg' mass='5' x='1' y='1' z='1'>"
            "<box_geom name='g1' subgroup='limb' size_x='1' size_y='1' size_z='1'/><position x='0' y='1' z='0'/></box_body>"
            "<box_body name='b_torso' mass='10' x='1' y='2' z='1' root='1'>"
            "<box_geom name='g2' subgroup='limb' size_x='1' size_y='2' size_z='1'/><position x='0' y='2.5' z='0'/></box_body>"
            "<hinge name='knee' body1='a_leg' body2='b_torso'><anchor x='0' y='1.5' z='0'/>"
            "<axis num='0' x='0' y='0' z='1'/></hinge>");
        test::WritePlayerCharacter("soak_trooper", md3::StandardAnimations(4, 10), 4);
        test::WriteFile("data/soak_hills.tga",
                        test::RawTgaBytes(257, 257, 8, [](int x, int z) { return Height(x, z); }));
    }
};

TEST_F(SoakTest, ThirtyThousandFramesOfASmallGameStayWithinBounds)
{
    // Models stay loaded for the life of the process, and this game needs its heavy robot.
    if (CModelManager::Get().FindResource("robot.ozm") != nullptr)
        GTEST_SKIP() << "robot.ozm was loaded earlier in this process";
    const int frames = Frames();
    std::vector<SSample> samples;
    std::string runError;
    std::size_t peakObjects = 0, peakEntities = 0;
    int peakRobots = 0;
    // Characters, robots and rockets talk on the console; the figures are printed afterwards.
    const auto start = std::chrono::steady_clock::now();
    const std::vector<std::string> console = test::Console([&] {
        runError = Run(kStartup);
        if (!runError.empty())
            return;
        for (int frame = 1; frame <= frames; ++frame) {
            if (Frame(std::uint32_t(frame) * kFrameMs) != 0) {
                runError = "frame " + std::to_string(frame) + " asked to quit";
                return;
            }
            const std::size_t objects = CPhysicsSpace::Get().GetObjects().size();
            peakObjects = std::max(peakObjects, objects);
            peakRobots = std::max(peakRobots, CRobot::GetCount());
            peakEntities = std::max(peakEntities, CScriptableEntity::GetLiveCount());
            if (frame % kSampleEvery == 0)
                samples.push_back({frame, objects, CRobot::GetCount(), CScriptableEntity::GetLiveCount(), test::ResidentKB()});
        }
    });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ("", runError);
    std::printf("%8s %8s %7s %9s %12s\n", "frame", "objects", "robots", "entities", "resident KB");
    for (const SSample& s : samples)
        std::printf("%8d %8zu %7d %9zu %12ld\n", s.frame, s.objects, s.robots, s.entities, s.residentKB);
    const std::string rockets = Eval("GetScriptableEntityProperty(game, 'rockets')");
    const std::string detonations = Eval("GetScriptableEntityProperty(game, 'detonations')");
    const std::string respawns = Eval("GetScriptableEntityProperty(game, 'respawns')");
    const auto booms = std::count(console.begin(), console.end(), "boom!");
    std::printf("%d frames in %.1f s; rockets %s, detonations %s, robots crashed %ld, robots the script "
                "replaced %s; peaks: objects %zu, robots %d, entities %zu\n",
                frames, seconds, rockets.c_str(), detonations.c_str(), long(booms), respawns.c_str(), peakObjects,
                peakRobots, peakEntities);

    // The game did what it was built to do, all along.
    EXPECT_GT(std::stoi(rockets), frames / 60) << "both characters kept firing";
    EXPECT_GT(std::stoi(detonations), frames / 60);
    EXPECT_GT(booms, frames / 1500) << "robots kept crashing into the hills";
    EXPECT_GT(CRobot::GetCount(), 0);

    // Nothing grew: the world, the robots, the entities.
    EXPECT_LT(peakObjects, 400u) << "256 terrain blocks, 12 crates, 2 characters, and what flies";
    EXPECT_LT(peakRobots, 20);
    EXPECT_LT(peakEntities, 60u) << "the game's, two per character, one per rocket in flight";
    EXPECT_EQ(0, CPhysicsWorld::Get().GetBodiesPutBack());
    EXPECT_EQ(0, CPhysicsWorld::Get().GetFailedSteps());

    // Nor the memory the process holds, once warmed up.
    long low = 0, high = 0;
    for (const SSample& s : samples) {
        if (s.frame < kWarmUpFrames)
            continue;
        low = low == 0 ? s.residentKB : std::min(low, s.residentKB);
        high = std::max(high, s.residentKB);
    }
    if (!test::ResidentSizeIsMeaningful())
        std::printf("resident memory is not checked: the sanitizer or valgrind keeps freed memory back\n");
    else if (frames < 2 * kWarmUpFrames)
        std::printf("resident memory is not checked: %d frames leave no warmed-up stretch\n", frames);
    else
        EXPECT_LE(high - low, 4096) << "resident memory after frame " << kWarmUpFrames << " ranged " << low << ".."
                                    << high << " KB";

    // The log holds no error but those the game's data causes: without a window no material can be
    // made (the crosshair, the character's skin, and the smoke, asked for again by every burst).
    const std::string log = test::ReadFile("log.html");
    const std::string errorTag = "<b>ERROR:</b> ";
    int errors = 0;
    for (std::size_t at = log.find(errorTag); at != std::string::npos; at = log.find(errorTag, at + 1)) {
        const std::size_t begin = at + errorTag.size();
        const std::string error = log.substr(begin, log.find(" </font>", begin) - begin);
        ++errors;
        EXPECT_TRUE(error == "Could create material cross.tga" || error == "Could create material textures/box.tga" ||
                    error == "Could create material smoke.tga")
            << error;
    }
    std::printf("log.html: %zu bytes, %d errors, all of them materials that need a window\n", log.size(), errors);
}

} // namespace
