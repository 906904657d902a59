// The script functions on characters and objects (commands, health, damage, deletion, kinds), on
// the world (the ground's height, rays) and on where robots live, through the scripts.

#include "support/CharacterFiles.h"
#include "support/ImageWriter.h"
#include "support/LoadingFixture.h"
#include "support/ModelFiles.h"
#include "support/WorldTest.h"

#include "app/Engine.h"
#include "game/Bomb.h"
#include "game/LinearParticleSystem.h"
#include "game/NPC.h"
#include "game/PlayerController.h"
#include "game/RadialParticleSystem.h"
#include "game/Robot.h"
#include "game/Terrain.h"
#include "game/TerrainBlock.h"
#include "game/Weapon.h"
#include "physics/Geometry.h"
#include "physics/PhysicsSpace.h"
#include "physics/PhysicsWorld.h"
#include "render/Renderer.h"
#include "script/ScriptSystem.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using test::Console;

// The heights of the uneven test ground: no two neighbouring quads alike, and no quad flat.
std::uint32_t Bumpy(int x, int z)
{
    return std::uint32_t(x * 37 + z * 91 + x * z * 7) & 0xffu;
}

class WorldFunctionsTest : public test::CWorldTest
{
protected:
    void SetUp() override
    {
        test::CWorldTest::SetUp();
        test::WritePlayerCharacter("soldier", md3::StandardAnimations(4, 10), 4);
        test::WriteBoxMesh("data/parts.obj", {{"plate", {0, 0, 0}, {2, 0.1f, 2}}, {"pole", {0, 0, 0}, {0.1f, 2, 0.1f}}});
        // One box; and a plate crossed by a pole, both about the prop's position.
        test::WriteModelDefinition("data/crate.ozm", "parts.obj",
                                   "<box_geom name='shell' subgroup='plate' size_x='2' size_y='2' size_z='2'/>");
        test::WriteModelDefinition("data/cross.ozm", "parts.obj",
                                   "<box_geom name='a_plate' subgroup='plate' size_x='4' size_y='0.2' size_z='4'/>"
                                   "<box_geom name='b_pole' subgroup='pole' size_x='0.2' size_y='4' size_z='0.2'/>");
        test::WriteModelDefinition("data/robot.ozm", "parts.obj",
                                   "<box_body name='hull' mass='30' x='2' y='1' z='2'>"
                                   "<box_geom name='g' subgroup='plate' size_x='2' size_y='1' size_z='2'/></box_body>");
        test::WriteModelDefinition("data/rocket.ozm", "parts.obj", "");
        ASSERT_EQ("", Run("LoadModel('soldier.oz3') nan = 0/0 inf = 1/0"));
    }

    void LoadGround(const char* name, int size, std::uint32_t (*height)(int, int))
    {
        test::WriteFile(std::string("data/") + name, test::RawTgaBytes(size, size, 32, height));
        Console([&] { ASSERT_EQ("true", Eval(std::string("LoadTerrainHeightmap('") + name + "')")); });
    }

    template <class T>
    T* Object(const std::string& global)
    {
        return dynamic_cast<T*>(Global(global));
    }

    // The answer of expression and how many warnings naming function it gave.
    struct SAnswer
    {
        std::string value;
        int warnings = 0;
    };
    SAnswer Ask(const std::string& expression, const std::string& function)
    {
        SAnswer answer;
        const auto console = Console([&] { answer.value = Eval(expression); });
        const std::string warning = "WARNING: " + function + ": ";
        answer.warnings = int(std::count_if(console.begin(), console.end(),
                                            [&](const std::string& line) { return line.rfind(warning, 0) == 0; }));
        return answer;
    }

    // Each call is refused with answer and one warning naming its function (the text before "(").
    void ExpectRefusals(std::initializer_list<const char*> calls, const char* answer)
    {
        for (const char* call : calls) {
            const std::string text = call;
            const SAnswer got = Ask(text, text.substr(0, text.find('(')));
            EXPECT_EQ(answer, got.value) << call;
            EXPECT_EQ(1, got.warnings) << call;
        }
    }

    // Each call raises a script error (a wrong argument count).
    void ExpectErrors(std::initializer_list<const char*> calls)
    {
        for (const char* call : calls)
            EXPECT_NE("", Run(call)) << call;
    }

    // The vector the expression answers, as "x y z" rounded to 1/1000.
    std::string Vector(const std::string& expression)
    {
        return Eval("(function(v) local function r(n) return math.floor(n * 1000 + 0.5) / 1000 end "
                    "return r(v[1]) .. ' ' .. r(v[2]) .. ' ' .. r(v[3]) end)(" +
                    expression + ")");
    }

    // Puts smoke (made without a texture, as there is no window) into the world.
    static CParticleSystem* AddSmoke(CParticleSystem* smoke)
    {
        CPhysicsSpace::Get().AddObject(smoke);
        CPhysicsSpace::Get().AddThinker(smoke);
        return smoke;
    }

    // Runs frames 16 ms apart from the clock's last value on, quietly.
    void Frames(int count)
    {
        Console([&] {
            for (int i = 0; i < count; ++i)
                Frame(m_clock += 16);
        });
    }

    std::uint32_t m_clock = 1000;
};

// --- Characters and objects ---

// Making something of a model that was never loaded, or from a file that is not there, answers
// as it always did; the warnings name the script line.
TEST_F(WorldFunctionsTest, MakingFromAMissingModelIsWarnedAboutAtTheScriptLine)
{
    struct Case
    {
        const char* call;
        const char* kind; // of what it answers
        std::vector<std::string> warnings; // each a whole console line, without its indentation
    };
    const Case cases[] = {
        {"CreateNPC('never.ozm')", "nil", {"WARNING: test:2: CreateNPC: no model \"never.ozm\" was loaded (LoadModel loads it first)"}},
        {"CreatePlayerCharacter('nobody.oz3')", "nil",
         {"WARNING: test:2: CreatePlayerCharacter: no model \"nobody.oz3\" was loaded (LoadModel loads it first)"}},
        // A prop without a model, as ever: but the misspelt name is now pointed at.
        {"CreateDooDad('piller.ozm')", "prop", {"WARNING: test:2: Unable to open piller.ozm"}},
        {"CreateNPC('soldier.oz3')", "character", {}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> console = Console([&] { EXPECT_EQ("", Run(std::string("\nmade = ") + c.call)); });
        std::vector<std::string> warnings;
        for (const std::string& line : console)
            if (line.find("WARNING") != std::string::npos)
                warnings.push_back(line.substr(line.find_first_not_of('\t')));
        EXPECT_EQ(c.warnings, warnings) << c.call;
        EXPECT_EQ(c.kind, Eval("made and GetKind(made)")) << c.call;
    }
}

TEST_F(WorldFunctionsTest, CommandsDriveACharacterAsThePlayerControllerDoes)
{
    ASSERT_EQ("", Run("g = CreateNPC('soldier.oz3') p = CreatePlayerCharacter('soldier.oz3')"));
    const struct
    {
        const char* command;
        int state;
        int legs;
    } commands[] = {{"StopMoving", NPC_IDLE, 22}, {"MoveBackward", NPC_BACKWARD, 16}, {"MoveForward", NPC_RUN, 15}};
    for (const char* who : {"g", "p"}) {
        CNPC* character = Object<CNPC>(who);
        ASSERT_NE(nullptr, character);
        for (const auto& c : commands) {
            EXPECT_EQ("true", Eval(std::string(c.command) + "(" + who + ")")) << c.command;
            EXPECT_EQ(c.state, character->GetState()) << who << " " << c.command;
            EXPECT_EQ(c.legs, character->GetLowerAnimation()) << who << " " << c.command;
        }
    }

    // Turn is the mouse's turn: the same tilt and turn as the controller gives its player.
    ASSERT_EQ("", Run("twin = CreateNPC('soldier.oz3')"));
    CPlayerController::Get().SetPlayerObject(Global("twin"));
    const struct
    {
        float yaw, pitch;
    } turns[] = {{0.5f, 0.2f}, {-2.0f, -0.3f}, {0.25f, 0.9f}, {0, 0.9f}, {3, -5}};
    for (const auto& t : turns) {
        CPlayerController::Get().Pitch(t.pitch);
        CPlayerController::Get().Yaw(t.yaw);
        EXPECT_EQ("true", Eval("Turn(g, " + std::to_string(t.yaw) + ", " + std::to_string(t.pitch) + ")"));
        EXPECT_EQ(Vector("GetForward(twin)"), Vector("GetForward(g)")) << t.yaw << ", " << t.pitch;
        EXPECT_EQ(Object<CNPC>("twin")->GetPitch(), Object<CNPC>("g")->GetPitch());
    }
    EXPECT_FLOAT_EQ(-1.4f, Object<CNPC>("g")->GetPitch()) << "clamped as always";
    // Yaw turns about +y: a quarter turn takes the look from +x to -z.
    ASSERT_EQ("", Run("f = CreateNPC('soldier.oz3')"));
    EXPECT_EQ("true", Eval("Turn(f, math.pi / 2, 0)"));
    EXPECT_EQ("0 0 -1", Vector("GetForward(f)"));

    // A dying character neither gets up nor turns.
    CNPC* guard = Object<CNPC>("g");
    Console([&] { Run("ApplyDamage(g, 100)"); });
    ASSERT_EQ(NPC_DYING, guard->GetState());
    const std::string look = Vector("GetForward(g)");
    for (const char* call : {"MoveForward(g)", "MoveBackward(g)", "StopMoving(g)", "Turn(g, 1, 0.5)"})
        EXPECT_EQ("true", Eval(call)) << call;
    EXPECT_EQ(NPC_DYING, guard->GetState());
    EXPECT_EQ(look, Vector("GetForward(g)"));
}

TEST_F(WorldFunctionsTest, AGuardToldToStopStopsAndOneToldToWalkWalks)
{
    LoadGround("flat.tga", 257, [](int, int) { return 0u; });
    ASSERT_EQ("", Run("g = CreateNPC('soldier.oz3') SetPosition(g, 500, 1.5, 500)"));
    CNPC* guard = Object<CNPC>("g");
    ASSERT_NE(nullptr, guard);
    ASSERT_EQ(NPC_RUN, guard->GetState()) << "a new guard runs";

    const struct
    {
        const char* command;
        CVector3 way; // where the guard ends up going, or none
    } steps[] = {
        {"StopMoving(g)", {0, 0, 0}},
        {"MoveForward(g)", {1, 0, 0}},
        {"StopMoving(g)", {0, 0, 0}},
        {"Turn(g, math.pi / 2, 0) MoveForward(g)", {0, 0, -1}},
        {"MoveBackward(g)", {0, 0, 1}},
    };
    for (const auto& s : steps) {
        ASSERT_EQ("", Run(s.command));
        Frames(60); // the wheel gets going, or comes to rest
        const CVector3 from = guard->GetPosition();
        Frames(60);
        const CVector3 moved = guard->GetPosition() - from;
        const float along = moved.Dot(s.way);
        if (s.way.Length() == 0.0f) {
            EXPECT_LT(CVector3(moved.x, 0, moved.z).Length(), 0.05f) << s.command;
        } else {
            EXPECT_GT(along, 1.0f) << s.command;
            EXPECT_LT(CVector3(moved.x, 0, moved.z).Length() - along, 0.05f) << s.command << ": straight on";
        }
    }
    EXPECT_EQ(0, CPhysicsWorld::Get().GetFailedSteps());
}

TEST_F(WorldFunctionsTest, HealthAndDamageFollowEachKindsOwnRule)
{
    ASSERT_EQ("", Run("g = CreateNPC('soldier.oz3') p = CreatePlayerCharacter('soldier.oz3') "
                      "r = CreateRobot() SetPosition(r, 0, 500, 0) crate = CreateDooDad('crate.ozm')"));
    const struct
    {
        const char* who;
        const char* amount;
        const char* health;
        std::vector<std::string> console;
    } cases[] = {
        {"g", "30.7", "69", {}},
        {"g", "-1", "70", {}}, // a character's own rule: negative damage heals
        {"p", "-10", "90", {"m_health = 100 amount = 10"}}, // the player's: every hurt counts
        {"p", "150", "100", {"m_health = 90 amount = 150", "maxhealth = 100", "DEATH! health = 100"}},
        {"r", "40", "60", {}},
    };
    for (const auto& c : cases) {
        const std::string call = std::string("ApplyDamage(") + c.who + ", " + c.amount + ")";
        const auto console = Console([&] { EXPECT_EQ("true", Eval(call)); });
        EXPECT_EQ(c.console, console) << call;
        EXPECT_EQ(c.health, Eval(std::string("GetHealth(") + c.who + ")")) << call;
    }
    // A prop takes damage as props do: not at all.
    EXPECT_EQ("true", Eval("ApplyDamage(crate, 50)"));
    ExpectRefusals({"GetHealth(crate)"}, "nil");
}

TEST_F(WorldFunctionsTest, DeleteObjectTakesEachKindAtTheNextDeletionStep)
{
    LoadGround("flat.tga", 257, [](int, int) { return 0u; });
    // A bomb only robots make: one made here stands for theirs.
    auto* bomb = new CBomb;
    bomb->SetPosition({100, 300, 100});
    CPhysicsSpace::Get().AddObject(bomb);
    SetGlobal("bomb", bomb);
    SetGlobal("smoke", AddSmoke(new CRadialParticleSystem({50, 300, 50}, nullptr, 5)));
    ASSERT_EQ("", Run("gun = CreateRangedWeapon('crate.ozm', 'gun', 'none.tga')\n"
                      "made = {prop = CreateDooDad('crate.ozm'), character = CreateNPC('soldier.oz3'),\n"
                      "  player = CreatePlayerCharacter('soldier.oz3'), robot = CreateRobot(), weapon = gun,\n"
                      "  projectile = CreateRangedWeaponProjectile('rocket.ozm', 0, 0, 0, 0, 1, 0.2, 0, gun),\n"
                      "  smoke = smoke,\n"
                      "  terrain = CastRay({505, 300, 505}, {0, -1, 0}, 1000), bomb = bomb}\n"
                      "SetPosition(made.robot, 900, 300, 900) SetPosition(made.projectile, 200, 300, 200)"));
    const std::size_t objects = CPhysicsSpace::Get().GetObjects().size();
    const char* const kinds[] = {"prop", "character", "player", "robot", "weapon", "projectile", "smoke", "terrain",
                                 "bomb"};
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        const std::string h = std::string("made.") + kind;
        ASSERT_EQ(kind, Eval("GetKind(" + h + ")"));
        EXPECT_EQ("true", Eval("DeleteObject(" + h + ")"));
        EXPECT_EQ(kind, Eval("GetKind(" + h + ")")) << "still there until the deletion step";
        const SAnswer again = Ask("DeleteObject(" + h + ")", "DeleteObject");
        EXPECT_EQ("false", again.value);
        EXPECT_EQ(1, again.warnings);
    }
    const auto console = Console([&] { Frame(m_clock += 16); });
    EXPECT_TRUE(test::HasLine(console, "Deleting weapon!"));
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        const std::string h = std::string("made.") + kind;
        EXPECT_EQ("handle (gone)", Eval("tostring(" + h + ")"));
        EXPECT_EQ("false", Eval("GetPosition(" + h + ")"));
        const SAnswer gone = Ask("DeleteObject(" + h + ")", "DeleteObject");
        EXPECT_EQ("false", gone.value);
        EXPECT_EQ(1, gone.warnings);
    }
    // The weapon was never in the world list: every other kind has left it.
    EXPECT_EQ(objects - 8, CPhysicsSpace::Get().GetObjects().size());
    EXPECT_EQ(255u, CTerrain::Get().GetBlocks().size());
    EXPECT_EQ(0, CRobot::GetCount());
}

TEST_F(WorldFunctionsTest, DeletingWhatOthersHoldLeavesThemSound)
{
    LoadGround("flat.tga", 257, [](int, int) { return 0u; });
    ASSERT_EQ("", Run("gun = CreateRangedWeapon('crate.ozm', 'gun', 'none.tga')\n"
                      "spare = CreateRangedWeapon('crate.ozm', 'spare', 'none.tga')\n"
                      "armed = CreateNPC('soldier.oz3') SetPosition(armed, 500, 1.5, 500) SetNPCCurrentWeapon(armed, gun)\n"
                      "holder = CreateNPC('soldier.oz3') SetPosition(holder, 520, 1.5, 500) "
                      "SetNPCCurrentWeapon(holder, spare)\n"
                      "hero = CreatePlayerCharacter('soldier.oz3') SetPosition(hero, 540, 1.5, 500) SetPlayerObject(hero)\n"
                      "a = CreateNPC('soldier.oz3') SetPosition(a, 560, 1.5, 500)\n"
                      "b = CreateNPC('soldier.oz3') SetPosition(b, 563, 1.5, 500)\n"
                      "joint = CreateSliderJoint(a, b) SetSliderJointAxis(joint, 1, 0, 0)\n"
                      "followed = CreateNPC('soldier.oz3') SetPosition(followed, 580, 1.5, 500)\n"

                      "crate = CreateDooDad('crate.ozm') SetPosition(crate, 600, 1, 500)\n"
                      "brain = CreateScriptableEntity() AttachScriptableEntityToTarget(brain, crate)\n"
                      "CreateScriptableEntityProperty(brain, 'hits', 'number') SetScriptableEntityProperty(brain, 'hits', 3)\n"
                      "thoughts = 0 function Leave(e) thoughts = thoughts + 1 DeleteObject(GetScriptableEntityTarget(e)) end\n"
                      "quitter = CreateNPC('soldier.oz3') SetPosition(quitter, 620, 1.5, 500)\n"
                      "mind = CreateScriptableEntity() AttachScriptableEntityToTarget(mind, quitter)\n"
                      "SetScriptableEntityEventFunction(mind, 'OnThink', 'Leave')\n"
                      "block = CastRay({705, 300, 705}, {0, -1, 0}, 1000)\n"
                      "faller = CreateNPC('soldier.oz3') SetPosition(faller, 705, 1.5, 705)"));
    CNPC* armed = Object<CNPC>("armed");
    auto* spare = Object<CWeapon>("spare");
    ASSERT_NE(nullptr, armed);
    ASSERT_NE(nullptr, spare);
    ASSERT_NE(nullptr, armed->GetWeapon());
    ASSERT_EQ("terrain", Eval("GetKind(block)"));
    SetGlobal("trail", AddSmoke(new CLinearParticleSystem(Global("followed"), nullptr, 0.1f)));
    Frames(5);
    ASSERT_EQ("1", Eval("thoughts"));
    ASSERT_EQ("nil", Eval("GetKind(quitter)")) << "deleted from its own event, at the next step";

    for (const char* gone : {"gun", "holder", "hero", "b", "followed", "crate", "block"})
        ASSERT_EQ("true", Eval(std::string("DeleteObject(") + gone + ")")) << gone;
    Frames(30);

    // A held weapon: the character holds nothing and fires nothing.
    EXPECT_EQ(nullptr, armed->GetWeapon());
    Console([&] { EXPECT_EQ("true", Eval("FireWeapon(armed)")); });
    // The holder: its weapon lies nowhere.
    EXPECT_EQ(nullptr, spare->GetHolder());
    EXPECT_EQ("0 0 0", Vector("GetPosition(spare)"));
    // The player object: no player and no camera, and the frames go on.
    EXPECT_EQ(nullptr, CPlayerController::Get().GetPlayerObject());
    EXPECT_EQ(nullptr, CRenderer::Get().GetCamera());
    // A joint's body: the joint goes with it, and the other body is free.
    EXPECT_EQ("nil", Eval("GetKind(joint)"));
    EXPECT_EQ("false", Eval("SetSliderJointAxis(joint, 0, 1, 0)"));
    dBodyID kept = Object<CNPC>("a")->GetBody();
    for (int i = 0; i < dBodyGetNumJoints(kept); ++i)
        EXPECT_NE(dJointTypeSlider, dJointGetType(dBodyGetJoint(kept, i)));
    // Followed: the smoke makes no more puffs and ends when the last has faded.
    EXPECT_EQ("smoke", Eval("GetKind(trail)"));
    Frames(200);
    EXPECT_EQ("nil", Eval("GetKind(trail)"));
    // An entity: let go by its object, kept by the script.
    EXPECT_EQ("nil", Eval("GetScriptableEntityTarget(brain)"));
    EXPECT_EQ("3", Eval("GetScriptableEntityProperty(brain, 'hits')"));
    // A terrain block: a hole in the ground, which the character above falls through.
    EXPECT_EQ("nil", Eval("GetTerrainHeight(705, 705)"));
    EXPECT_EQ("0", Eval("GetTerrainHeight(630, 705)")) << "the next block is still there";
    EXPECT_LT(Object<CNPC>("faller")->GetPosition().y, -10.0f);
    EXPECT_EQ(0, CPhysicsWorld::Get().GetFailedSteps());
}

TEST_F(WorldFunctionsTest, GetKindNamesEveryKindOfHandle)
{
    LoadGround("flat.tga", 257, [](int, int) { return 0u; });
    auto* bomb = new CBomb;
    CPhysicsSpace::Get().AddObject(bomb);
    SetGlobal("bomb", bomb);
    SetGlobal("smoke", AddSmoke(new CRadialParticleSystem({0, 300, 0}, nullptr, 3)));
    ASSERT_EQ("", Run("gun = CreateRangedWeapon('crate.ozm', 'gun', 'none.tga') g = CreateNPC('soldier.oz3')\n"
                      "r = CreateRobot() SetPosition(r, 900, 300, 900)"));
    const struct
    {
        const char* handle;
        const char* kind;
    } cases[] = {
        {"g", "character"},
        {"CreatePlayerCharacter('soldier.oz3')", "player"},
        {"r", "robot"},
        {"CreateDooDad('crate.ozm')", "prop"},
        {"(CastRay({5, 300, 5}, {0, -1, 0}, 1000))", "terrain"},
        {"gun", "weapon"},
        {"CreateRangedWeaponProjectile('rocket.ozm', 0, 0, 0, 0, 1, 0.2, 0, gun)", "projectile"},
        {"bomb", "bomb"},
        {"smoke", "smoke"},
        {"CreateSliderJoint(g, r)", "joint"},
        {"CreateScriptableEntity()", "entity"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.kind, Eval(std::string("GetKind(") + c.handle + ")")) << c.handle;

    ASSERT_EQ("true", Eval("DeleteObject(g)"));
    Frame(m_clock += 16);
    ExpectRefusals({"GetKind(g)", "GetKind(nil)", "GetKind(1)", "GetKind('character')", "GetKind({})"}, "nil");
}

TEST_F(WorldFunctionsTest, CharacterAndObjectFunctionsRefuseBadInputWithOneWarning)
{
    ASSERT_EQ("", Run("g = CreateNPC('soldier.oz3') crate = CreateDooDad('crate.ozm') e = CreateScriptableEntity()\n"
                      "gun = CreateRangedWeapon('crate.ozm', 'gun', 'none.tga') joint = CreateSliderJoint(g, nil)\n"
                      "gone = CreateDooDad('crate.ozm') DeleteObject(gone)"));
    Frame(m_clock += 16);
    ExpectRefusals({"MoveForward(crate)", "MoveBackward(gun)", "StopMoving(e)", "MoveForward(joint)",
                    "MoveForward(gone)", "MoveForward(nil)", "StopMoving(1)", "MoveBackward('g')", "Turn(crate, 1, 0)",
                    "Turn(gone, 1, 0)", "Turn(g, nan, 0)", "Turn(g, 0, inf)", "Turn(g, -inf, 0)", "Turn(g, 'left', 0)",
                    "Turn(g, 0, {})", "Turn(g, nil, 0)", "ApplyDamage(e, 10)", "ApplyDamage(gone, 10)",
                    "ApplyDamage(joint, 10)", "ApplyDamage(g, nan)", "ApplyDamage(g, inf)", "ApplyDamage(g, -inf)",
                    "ApplyDamage(g, 'lots')", "ApplyDamage(g, true)", "DeleteObject(e)", "DeleteObject(joint)",
                    "DeleteObject(gone)", "DeleteObject(nil)", "DeleteObject(5)"},
                   "false");
    ExpectRefusals({"GetHealth(crate)", "GetHealth(gun)", "GetHealth(e)", "GetHealth(gone)", "GetHealth('g')",
                    "GetKind(gone)", "GetKind(false)"},
                   "nil");
    EXPECT_EQ(100, Object<CNPC>("g")->GetHealth());
    EXPECT_EQ(NPC_RUN, Object<CNPC>("g")->GetState());
    ExpectErrors({"MoveForward()", "MoveForward(g, 1)", "MoveBackward()", "StopMoving(g, g)", "Turn(g, 1)",
                  "Turn(g, 1, 0, 0)", "GetHealth()", "GetHealth(g, g)", "ApplyDamage(g)", "ApplyDamage(g, 1, 1)",
                  "DeleteObject()", "DeleteObject(g, g)", "GetKind()", "GetKind(g, g)"});
    EXPECT_EQ("character", Eval("GetKind(g)")) << "nothing was deleted by a wrong count";
}

// --- Asking the world ---

// The height of the triangle drawn under (x, z), worked out from the triangles GL is given.
std::optional<float> DrawnHeight(float x, float z)
{
    for (const CTerrainBlock* block : CTerrain::Get().GetBlocks()) {
        const auto& v = block->GetVertices();
        const auto& triangles = block->GetTriangleIndices();
        for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
            const CVector3 &a = v[triangles[i]], &b = v[triangles[i + 1]], &c = v[triangles[i + 2]];
            // Barycentric weights of (x, z) in the triangle's plan.
            const float d = (b.z - c.z) * (a.x - c.x) + (c.x - b.x) * (a.z - c.z);
            const float wa = ((b.z - c.z) * (x - c.x) + (c.x - b.x) * (z - c.z)) / d;
            const float wb = ((c.z - a.z) * (x - c.x) + (a.x - c.x) * (z - c.z)) / d;
            const float wc = 1.0f - wa - wb;
            if (wa >= 0 && wb >= 0 && wc >= 0)
                return wa * a.y + wb * b.y + wc * c.y;
        }
    }
    return std::nullopt;
}

TEST_F(WorldFunctionsTest, TheTerrainsHeightIsThatOfTheTriangleDrawnThere)
{
    LoadGround("bumpy.tga", 257, Bumpy);
    // Off the grid on either side of a quad's diagonal, inside blocks and on a block's edge.
    const struct
    {
        float x, z;
    } points[] = {{3, 2},       {7, 8},     {1234.5f, 17.25f}, {1236.2f, 18.9f}, {160, 163.5f}, {2559, 2551},
                  {0, 0},       {2560, 2560}, {45.5f, 1001},   {48.1f, 1008.4f}, {805, 2002},   {808, 2008}};
    for (const auto& p : points) {
        const std::optional<float> drawn = DrawnHeight(p.x, p.z);
        ASSERT_TRUE(drawn.has_value()) << p.x << ", " << p.z;
        const std::string asked = Eval("GetTerrainHeight(" + std::to_string(p.x) + ", " + std::to_string(p.z) + ")");
        EXPECT_NEAR(*drawn, std::stof(asked), 1e-3f) << p.x << ", " << p.z;
    }
    // Outside the ground: no height, and no warning either.
    for (const char* call : {"GetTerrainHeight(-0.01, 5)", "GetTerrainHeight(5, 2560.01)", "GetTerrainHeight(1e30, 5)",
                             "GetTerrainHeight(5, -1e30)"}) {
        const SAnswer answer = Ask(call, "GetTerrainHeight");
        EXPECT_EQ("nil", answer.value) << call;
        EXPECT_EQ(0, answer.warnings) << call;
    }
    // A map whose blocks leave a band bare has no ground there.
    LoadGround("small.tga", 129, Bumpy);
    EXPECT_NE("nil", Eval("GetTerrainHeight(640, 640)"));
    EXPECT_EQ("nil", Eval("GetTerrainHeight(641, 600)"));
}

TEST_F(WorldFunctionsTest, CastRayFindsTheNearestHitAndLooksInsideObjects)
{
    LoadGround("bumpy.tga", 257, Bumpy);
    // An ownerless geometry: a box no object made.
    dGeomID loose = CreateBoxGeom(2, 2, 2, nullptr);
    dGeomSetPosition(loose, 300, 300, 300);
    CPhysicsSpace::Get().AddGeom(loose);
    ASSERT_EQ("", Run("cross = CreateDooDad('cross.ozm') SetPosition(cross, 100, 300, 100)\n"
                      "crate = CreateDooDad('crate.ozm') SetPosition(crate, 100, 300, 110)\n"
                      "g = CreateNPC('soldier.oz3') SetPosition(g, 200, 300, 200)\n"
                      "function Cast(...) local what, at, normal = CastRay(...)\n"
                      "  if what == nil then return 'nil' end\n"
                      "  local function r(n) return math.floor(n * 100 + 0.5) / 100 end\n"
                      "  local name = what == true and 'true' or GetKind(what) .. (what == cross and ' cross' or '')\n"
                      "  return name .. ' ' .. r(at[1]) .. ' ' .. r(at[2]) .. ' ' .. r(at[3]) .. ' / ' ..\n"
                      "    r(normal[1]) .. ' ' .. r(normal[2]) .. ' ' .. r(normal[3]) end"));
    const struct
    {
        const char* args;
        const char* hit;
    } cases[] = {
        // Beside the plate, the pole (the prop's second geometry) is what a level ray meets.
        {"{90, 301, 100}, {1, 0, 0}, 20", "prop cross 99.9 301 100 / -1 0 0"},
        // From above: the plate, whose top lies 0.1 above the prop's position; and the plate, not
        // the pole behind it, when the ray meets both.
        {"{101, 310, 101}, {0, -1, 0}, 20", "prop cross 101 300.1 101 / 0 1 0"},
        {"{97, 301, 100}, {1, -0.5, 0}, 20", "prop cross 98.8 300.1 100 / 0 1 0"},
        // Along the ray the nearest of two props; the far one when the near one is ignored.
        {"{100, 300.5, 90}, {0, 0, 1}, 50", "prop cross 100 300.5 99.9 / 0 0 -1"},
        {"{100, 300.5, 90}, {0, 0, 1}, 50, cross", "prop 100 300.5 109 / 0 0 -1"},
        // A direction need not have length 1.
        {"{100, 300.5, 90}, {0, 0, 7}, 50, cross", "prop 100 300.5 109 / 0 0 -1"},
        // Too short to reach it.
        {"{100, 300.5, 90}, {0, 0, 1}, 9", "nil"},
        // A character's lower sphere, at its position's height; nothing when it is ignored.
        {"{190, 300, 200}, {1, 0, 0}, 20", "character 199.67 300 200 / -0.55 0.83 0"},
        {"{190, 300, 200}, {1, 0, 0}, 20, g", "nil"},
        // Something that belongs to no object.
        {"{300, 310, 300}, {0, -1, 0}, 20", "true 300 301 300 / 0 1 0"},
        // The ground, at its drawn height; the normal faces the ray's start even from below.
        {"{3, 300, 2}, {0, -1, 0}, 1000, nil", "terrain 3 29.3 2 / -0.37 0.1 -0.92"},
        {"{3, -10, 2}, {0, 1, 0}, 1000", "terrain 3 29.3 2 / 0.37 -0.1 0.92"},
        // Nothing there: no answer and no warning.
        {"{5, 300, 5}, {0, 1, 0}, 1000", "nil"},
    };
    for (const auto& c : cases) {
        const SAnswer answer = Ask(std::string("Cast(") + c.args + ")", "CastRay");
        EXPECT_EQ(c.hit, answer.value) << c.args;
        EXPECT_EQ(0, answer.warnings) << c.args;
    }
    EXPECT_EQ(Eval("GetTerrainHeight(5, 5)"), Eval("(select(2, CastRay({5, 300, 5}, {0, -1, 0}, 1000)))[2]"));
    CPhysicsSpace::Get().RemoveGeom(loose);
    DestroyGeom(loose);
}

TEST_F(WorldFunctionsTest, WorldQuestionsRefuseBadInputWithOneWarning)
{
    LoadGround("flat.tga", 257, [](int, int) { return 0u; });
    ASSERT_EQ("", Run("e = CreateScriptableEntity() gone = CreateDooDad('crate.ozm') DeleteObject(gone)"));
    Frame(m_clock += 16);
    ExpectRefusals({"GetTerrainHeight(nan, 5)", "GetTerrainHeight(5, inf)", "GetTerrainHeight(-inf, 5)",
                    "GetTerrainHeight('x', 5)", "GetTerrainHeight(5, nil)", "GetTerrainHeight({}, 5)",
                    "CastRay({5, nan, 5}, {0, -1, 0}, 10)", "CastRay({5, 5, 5}, {0, -inf, 0}, 10)",
                    "CastRay({5, 5, 5}, {0, -1, 0}, nan)", "CastRay({5, 5, 5}, {0, -1, 0}, inf)",
                    "CastRay({5, 5, 5}, {0, 0, 0}, 10)", "CastRay({5, 5, 5}, {}, 10)",
                    "CastRay({5, 5, 5}, {0, -1, 0}, 0)", "CastRay({5, 5, 5}, {0, -1, 0}, -10)",
                    "CastRay(5, {0, -1, 0}, 10)", "CastRay({5, 5, 5}, 'down', 10)", "CastRay({5, 5, 5}, {0, -1, 0}, '')",
                    "CastRay({5, 5, 5}, {0, -1, 0}, 10, e)", "CastRay({5, 5, 5}, {0, -1, 0}, 10, gone)",
                    "CastRay({5, 5, 5}, {0, -1, 0}, 10, 3)"},
                   "nil");
    ExpectErrors({"GetTerrainHeight()", "GetTerrainHeight(1)", "GetTerrainHeight(1, 2, 3)", "CastRay()",
                  "CastRay({5, 5, 5}, {0, -1, 0})", "CastRay({5, 5, 5}, {0, -1, 0}, 10, nil, nil)"});
    EXPECT_EQ("terrain", Eval("GetKind((CastRay({5, 5, 5}, {0, -1, 0}, 10)))")) << "still answering";
}

// --- Robots anywhere ---

class RobotAreaTest : public WorldFunctionsTest
{
protected:
    CRobot* MakeRobot(const CVector3& at)
    {
        Run("r = CreateRobot()");
        auto* robot = Object<CRobot>("r");
        if (robot != nullptr)
            robot->SetPosition(at);
        return robot;
    }

    // The patrol push a robot standing still at (x, z) gets.
    static CVector3 Push(CRobot* robot, float x, float z)
    {
        robot->SetPosition({x, 50, z});
        robot->SetLinearVelocity({0, 0, 0});
        dBodySetForce(robot->GetBody(), 0, 0, 0);
        robot->PhysicsStep();
        const dReal* force = dBodyGetForce(robot->GetBody());
        return {float(force[0]), 0, float(force[2])};
    }
};

TEST_F(RobotAreaTest, RobotsPatrolTheAreaAScriptSets)
{
    CRobot* robot = MakeRobot({740, 50, 720});
    ASSERT_NE(nullptr, robot);
    // In the built-in rectangle (x 700-775, z 700-750) first, then in the one set.
    const struct
    {
        const char* area;
        float x, z;
        float pushX, pushZ;
    } cases[] = {
        {nullptr, 790, 760, -500, -500}, {nullptr, 740, 720, -500, -500}, {nullptr, 690, 690, 500, 500},
        {"-50, 20, 50, 30, 80", 740, 720, -500, -500}, {"-50, 20, 50, 30, 80", 0, 25, -500, -500},
        {"-50, 20, 50, 30, 80", -60, 10, 500, 500}, {"-50, 20, 50, 30, 80", 0, 25, 500, 500},
        {"-50, 20, 50, 30, 80", 51, 31, -500, -500},
        // A line is an area too: it turns wherever it is crossed.
        {"10, 10, 10, 10, 80", 9, 11, 500, -500},
    };
    for (const auto& c : cases) {
        if (c.area != nullptr) {
            EXPECT_EQ("true", Eval(std::string("SetRobotArea(") + c.area + ")"));
        }
        const CVector3 push = Push(robot, c.x, c.z);
        EXPECT_FLOAT_EQ(c.pushX, push.x) << c.x << ", " << c.z;
        EXPECT_FLOAT_EQ(c.pushZ, push.z) << c.x << ", " << c.z;
    }
}

TEST_F(RobotAreaTest, ReinforcementsComeInsideTheAreaAtItsHeightAndInTheNumbersSet)
{
    LoadGround("flat.tga", 257, [](int, int) { return 0u; });
    const struct
    {
        const char* settings;
        int before, after; // robots before and after one frame
    } cases[] = {
        {"", 1, 4},                                  // 4 and 3 by default
        {"SetRobotReinforcements(0, 3)", 1, 1},       // none
        {"SetRobotReinforcements(6, 2)", 1, 7},       // each one that thinks makes two while fewer than 6
        {"SetRobotReinforcements(5, 0)", 2, 2},
        {"SetRobotReinforcements(2, 9)", 1, 10},
        {"SetRobotReinforcements(3.9, 1.5)", 2, 3},   // counts are whole numbers
        {"SetRobotReinforcements(1000, 1000)", 1, 65}, // cut to 64 and 16
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        Console([&] { ASSERT_EQ("", Run(std::string("SetRobotArea(1000, 1100, 1050, 1180, 250) ") + c.settings)); });
        for (int i = 0; i < c.before; ++i)
            ASSERT_NE(nullptr, MakeRobot({1020.0f + 5 * i, 250, 1120}));
        Frame(m_clock += 16);
        EXPECT_EQ(c.after, CRobot::GetCount());
        for (CObject* object : CPhysicsSpace::Get().GetObjects()) {
            if (auto* robot = dynamic_cast<CRobot*>(object)) {
                const CVector3 p = robot->GetPosition();
                EXPECT_TRUE(p.x > 999.5f && p.x < 1050.5f && p.z > 1099.5f && p.z < 1180.5f) << p;
                EXPECT_NEAR(250, p.y, 1) << p;
                robot->Kill();
            }
        }
        Frame(m_clock += 16);
        ASSERT_EQ(0, CRobot::GetCount());
    }
    const SRobotSettings& cut = CRobot::GetSettings();
    EXPECT_EQ(CRobot::kMaxMinimum, cut.minimum);
    EXPECT_EQ(CRobot::kMaxBatch, cut.batch);
    EXPECT_EQ(1, Ask("SetRobotReinforcements(1000, 1)", "SetRobotReinforcements").warnings) << "the cut is told";

    // A new start of the engine has the built-in settings again.
    velmar::ShutdownEngine();
    ASSERT_EQ(0, velmar::InitEngine(std::filesystem::read_symlink("/proc/self/exe").c_str()));
    const SRobotSettings& fresh = CRobot::GetSettings();
    EXPECT_EQ(4, fresh.minimum);
    EXPECT_EQ(3, fresh.batch);
    EXPECT_EQ(700, fresh.patrol.minX);
    EXPECT_EQ(750, fresh.patrol.maxZ);
    EXPECT_EQ(600, fresh.spawn.minZ);
    EXPECT_EQ(900, fresh.spawn.maxX);
    EXPECT_EQ(100, fresh.spawnHeight);
}

TEST_F(RobotAreaTest, RobotSettingsRefuseBadInputWithOneWarning)
{
    ASSERT_EQ("", Run("g = CreateNPC('soldier.oz3')"));
    ExpectRefusals({"SetRobotArea(10, 0, 5, 10, 50)", "SetRobotArea(0, 10, 10, 5, 50)", "SetRobotArea(nan, 0, 10, 10, 50)",
                    "SetRobotArea(0, 0, inf, 10, 50)", "SetRobotArea(0, -inf, 10, 10, 50)",
                    "SetRobotArea(0, 0, 10, 10, nan)", "SetRobotArea(0, 0, 10, 10, 1e7)", "SetRobotArea(-2e6, 0, 10, 10, 5)",
                    "SetRobotArea('a', 0, 10, 10, 50)", "SetRobotArea(0, 0, 10, {}, 50)", "SetRobotArea(0, 0, 10, 10, g)",
                    "SetRobotReinforcements(-1, 3)", "SetRobotReinforcements(4, -1)", "SetRobotReinforcements(nan, 3)",
                    "SetRobotReinforcements(4, inf)", "SetRobotReinforcements(-inf, 3)", "SetRobotReinforcements('many', 3)",
                    "SetRobotReinforcements(4, nil)"},
                   "false");
    const SRobotSettings& kept = CRobot::GetSettings();
    EXPECT_EQ(700, kept.patrol.minX);
    EXPECT_EQ(600, kept.spawn.minX);
    EXPECT_EQ(4, kept.minimum);
    EXPECT_EQ(3, kept.batch);
    ExpectErrors({"SetRobotArea(0, 0, 10, 10)", "SetRobotArea(0, 0, 10, 10, 5, 5)", "SetRobotArea()",
                  "SetRobotReinforcements(4)", "SetRobotReinforcements(4, 3, 2)", "SetRobotReinforcements()"});
}

} // namespace
