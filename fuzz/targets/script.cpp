// Script calls: every engine function (the 53 and the author's), called the way the input says, between
// frames of the real frame loop.
//
// Input: a program of small steps, read byte by byte. A step is a call of one engine function
// with 0 to 9 arguments (each nil, a boolean, a small integer, a number from a list of awkward
// ones -- NaN, infinities, huge, negative --, a name from a list of file, event and property
// names, a vector table, or a value an earlier call answered: a handle, maybe of an object
// deleted since, an entity, a joint), a whole engine frame with the clock moved on, or a full
// garbage collection. Calls are protected, as the start-up script's are, and every answer is
// kept for later steps. The engine starts afresh for every input, over a folder holding a
// world's worth of data: props, a character built from a definition with joints, an MD3 player
// character, a robot, a rocket, images and a height map. Event functions bound by the input
// call engine functions in turn.
//
// Checked: nothing beyond the sanitizers and the engine carrying on, frame after frame.

#include "FuzzSupport.h"
#include "ScriptSteps.h"

#include "AnimationConfig.h"
#include "BoxModel.h"
#include "MD3Writer.h"

#include "app/Engine.h"
#include "core/Input.h"
#include "core/Log.h"
#include "core/Timer.h"
#include "script/ScriptSystem.h"

#include <lua.hpp>

#include <filesystem>
#include <string>

namespace {

using namespace fuzz::script;

// Functions scripts bind to events; each calls engine functions on what raised the event.
const char* const kPrelude = R"(
kept = {}
function Ev1(e) local t = GetScriptableEntityTarget(e) if t then SetPosition(t, 1280, 30, 1280) ApplyForce(t, 0, 500, 0) end end
function Ev2(e)
  local t = GetScriptableEntityTarget(e)
  if t then
    local r = CreateRangedWeaponProjectile('rocket.ozm', 200, 30, 5, 0, 1, 0.2, 2, t)
    if r then SetPosition(r, GetPosition(t)) CreateLinearParticleSystem(r, 'smoke.tga', 0.05) end
  end
end
-- The author's frame and key functions, which reach the author's functions in turn.
function Tick(dt)
  local k = kept[math.floor(GetTime() * 7) % 64 + 1]
  if k ~= nil then GetKind(k) GetHealth(k) Turn(k, dt, -dt) MoveForward(k) end
  CastRay({1280, 300, 1280}, {0, -1, 0}, 1000, k)
  GetTerrainHeight(GetTime() * 100, 40)
end
function OnKey(key, down) if down then StopMoving(kept[1]) else DeleteObject(kept[2]) end end
function Boom() error('boom') end
function Ev3(e) SetScriptableEntityProperty(e, 'hp', (GetScriptableEntityProperty(e, 'hp') or 0) + 1) FireWeapon(GetScriptableEntityTarget(e)) end
)";

std::uint32_t s_clock = 1000;

std::uint32_t Clock()
{
    return s_clock;
}

void Sleep(double milliseconds)
{
    s_clock += std::uint32_t(milliseconds);
}

void WriteWorld()
{
    const std::string box = "<box_geom name='g' subgroup='body' size_x='1' size_y='1' size_z='1'/>";
    fuzz::WriteFile("data/parts.obj", "v -0.5 -0.5 -0.5\nv 0.5 -0.5 -0.5\nv 0.5 0.5 -0.5\nv -0.5 0.5 -0.5\n"
                                      "vt 0 0\nvn 0 0 -1\ng body\nf 1/1/1 3/1/1 2/1/1\nf 1/1/1 4/1/1 3/1/1\n");
    fuzz::WriteFile("data/crate.ozm", "<model file='parts.obj'>" + box + "</model>");
    // A tenth of a second of a rising tone: 8 kHz mono 16-bit WAV.
    std::string tone = "RIFF";
    const auto u32 = [&tone](std::uint32_t v) { for (int i = 0; i < 4; ++i) tone += char(v >> (8 * i)); };
    const auto u16 = [&tone](std::uint16_t v) { tone += char(v); tone += char(v >> 8); };
    u32(36 + 1600);
    tone += "WAVEfmt ";
    u32(16); u16(1); u16(1); u32(8000); u32(16000); u16(2); u16(16);
    tone += "data";
    u32(1600);
    for (int i = 0; i < 800; ++i)
        u16(std::uint16_t((i * 97) % 20000 - 10000));
    fuzz::WriteFile("data/tone.wav", tone);
    fuzz::WriteFile("data/rocket.ozm", "<model file='parts.obj'/>");
    fuzz::WriteFile("data/robot.ozm", "<model file='parts.obj'><box_body name='b' mass='30' x='1' y='1' z='1'>" + box +
                                          "</box_body></model>");
    fuzz::WriteFile("data/walker.ozm",
                    "<model file='parts.obj'><box_body name='a' mass='5' x='1' y='1' z='1'>" + box +
                        "</box_body><box_body name='b' mass='5' x='1' y='1' z='1' root='1'><position x='0' y='1.5' "
                        "z='0'/><sphere_geom name='s' subgroup='body' radius='0.5'/></box_body>"
                        "<hinge name='knee' body1='a' body2='b'><axis num='0' x='0' y='0' z='1'/></hinge>"
                        "<hinge2 name='ankle' body1='a' body2='b'><axis num='0' x='0' y='1' z='0'/>"
                        "<axis num='1' x='1' y='0' z='0'/></hinge2>"
                        "<amotor name='m' body1='a' body2='b'><axis num='0' x='0' y='1' z='0'/>"
                        "<stop axis='0' histop='0' lostop='0'/></amotor></model>");
    for (const char* part : {"head", "upper", "lower"}) {
        md3::SBoxOptions options;
        options.name = part;
        options.frames = 3;
        if (std::string(part) == "upper")
            options.tags = {"tag_weapon", "tag_head"};
        if (std::string(part) == "lower")
            options.tags = {"tag_torso"};
        fuzz::WriteFile(std::string("data/models/players/hero/") + part + ".md3", md3::WriteModel(md3::MakeBox(options)));
    }
    md3::SAnimationConfig animations;
    animations.animations = md3::StandardAnimations(3, 10);
    fuzz::WriteFile("data/models/players/hero/animation.cfg", md3::WriteAnimationConfig(animations));
    fuzz::WriteFile("data/hero.oz3", "<character name='hero'/>");
    // A 17 x 17 height map rising towards one corner, and a small image for everything else.
    std::string map(18, '\0');
    map[2] = 2;
    map[12] = map[14] = 17;
    map[16] = 32;
    map[17] = 0x20;
    for (int z = 0; z < 17; ++z)
        for (int x = 0; x < 17; ++x)
            map += std::string{char(x * 8), char(z * 8), 0, char(255)};
    fuzz::WriteFile("data/flat.tga", map);
    std::string image = map.substr(0, 18);
    image[12] = image[14] = 2;
    image.append(16, '\x7f');
    fuzz::WriteFile("data/smoke.tga", image);
}

void PushArgument(lua_State* L, fuzz::CByteReader& input)
{
    switch (static_cast<EArgument>(input.Below(std::uint32_t(EArgument::Count)))) {
    case EArgument::Nil:
        lua_pushnil(L);
        break;
    case EArgument::Boolean:
        lua_pushboolean(L, input.Byte() & 1);
        break;
    case EArgument::Number:
        lua_pushnumber(L, kNumbers[input.Below(std::size(kNumbers))]);
        break;
    case EArgument::Name:
        lua_pushstring(L, kNames[input.Below(std::size(kNames))]);
        break;
    case EArgument::Vector:
        lua_createtable(L, 3, 0);
        for (int i = 1; i <= 3; ++i) {
            lua_pushnumber(L, kNumbers[input.Below(std::size(kNumbers))]);
            lua_rawseti(L, -2, i);
        }
        break;
    case EArgument::Function:
        lua_getglobal(L, kNames[input.Below(std::size(kNames))]);
        break;
    case EArgument::LongText: {
        std::string text(std::size_t(64) << 10, ' ');
        for (std::size_t i = 0; i < text.size(); ++i)
            text[i] = char(i * 31 + 7);
        lua_pushlstring(L, text.data(), text.size());
        break;
    }
    case EArgument::Kept:
    case EArgument::KeptAgain:
        lua_getglobal(L, "kept");
        lua_rawgeti(L, -1, int(input.Below(kKept)) + 1);
        lua_remove(L, -2);
        break;
    default:
        lua_pushnumber(L, input.Byte());
        break;
    }
}

void Call(lua_State* L, fuzz::CByteReader& input, int* kept)
{
    lua_getglobal(L, kFunctions[input.Below(kFunctions.size())]);
    const int count = int(input.Below(kMaxArguments + 1));
    for (int i = 0; i < count; ++i)
        PushArgument(L, input);
    // A wrong call raises a script error, caught here as the start-up script's run catches it.
    if (lua_pcall(L, count, 1, 0) != 0 || lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_getglobal(L, "kept");
    lua_insert(L, -2);
    lua_rawseti(L, -2, (*kept)++ % int(kKept) + 1);
    lua_pop(L, 1);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::Start(argc, argv, fuzz::EStart::Engine);
    WriteWorld();
    CTimer::Get().SetClock(&Clock);
    // A frame-rate limit waits on the input's own clock: no input ever sleeps.
    CTimer::Get().SetSleep(&Sleep);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Every input meets a fresh engine, as a game does when it starts.
    velmar::ShutdownEngine();
    s_clock = 1000;
    static const std::string app = std::filesystem::read_symlink("/proc/self/exe").string();
    FUZZ_CHECK(velmar::InitEngine(app.c_str()) == 0, "the engine did not start again");
    CLog::Get().Close();
    lua_State* L = CScriptSystem::Get().GetState();
    FUZZ_CHECK(luaL_dostring(L, kPrelude) == 0, "the prelude did not run");

    fuzz::CByteReader input(data, size);
    int kept = 0, frames = 0;
    for (int step = 0; step < kMaxSteps && !input.Empty(); ++step) {
        const std::uint8_t kind = input.Byte();
        if (kind < kFrameStep) {
            Call(L, input, &kept);
        } else if (kind < kCollectStep) {
            if (frames++ == kMaxFrames)
                break;
            s_clock += input.Below(kFrameMilliseconds);
            // Only Quit() ends the game here: no signal or window close reaches the target.
            if (velmar::RunFrame() != 0) {
                FUZZ_CHECK(CInput::Get().IsQuitRequested(), "a frame asked to quit unasked");
                break;
            }
        } else {
            lua_gc(L, LUA_GCCOLLECT, 0);
        }
        FUZZ_CHECK(lua_gettop(L) == 0, "a step left values on the script stack");
    }
    return 0;
}
