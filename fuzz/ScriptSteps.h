#pragma once

// The language of the script target's inputs (targets/script.cpp): what each step byte means and
// the tables its numbers index. The seed generator writes its programs with the same tables, so a
// seed's function and name numbers cannot drift from what the target reads.
//
// A program is read byte by byte; every number after a step byte is 4 bytes, big-endian, taken
// modulo its range:
//   below kFrameStep       a call: function (kFunctions), argument count (0 .. kMaxArguments),
//                          then per argument its kind (EArgument) and what that kind reads
//   kFrameStep and up      a frame, the clock moved on by a number of milliseconds (below
//                          kFrameMilliseconds)
//   kCollectStep and up    a full garbage collection

#include <array>
#include <cstdint>
#include <limits>

namespace fuzz::script {

inline constexpr std::uint8_t kFrameStep = 200;
inline constexpr std::uint8_t kCollectStep = 250;
inline constexpr std::uint32_t kMaxArguments = 9;
inline constexpr std::uint32_t kFrameMilliseconds = 1500;
// Steps past these are not read: enough for a game's first moments, few enough for a fast run.
inline constexpr int kMaxSteps = 256;
inline constexpr int kMaxFrames = 48;
// Every answer that is not nil goes into the next of these slots (round and round) for later calls.
inline constexpr std::uint32_t kKept = 64;

// Every engine function a script can call: the first 53, then the author's functions.
inline constexpr std::array<const char*, 92> kFunctions = {
    "GetPosition", "SetPosition", "SetRotation", "ApplyForce", "GetForward", "SetForward", "CreateDooDad",
    "LoadTerrainHeightmap", "SetTerrainMaterial", "CreateScriptableEntity", "AttachScriptableEntityToTarget",
    "GetScriptableEntityTarget", "CreateScriptableEntityProperty", "GetScriptableEntityProperty",
    "SetScriptableEntityProperty", "SetScriptableEntityEventFunction", "SetVideoMode", "EnableWireframe",
    "EnableFlatShading", "EnableSmoothShading", "EnableFog", "DisableFog", "SetFogColor", "SetFogNear", "SetFogFar",
    "LoadMaterial", "LoadModel", "CreateSliderJoint", "SetSliderJointAxis", "SetSliderMotorVelocity",
    "SetSliderMotorMaxForce", "SetSliderStop", "AddTorqueToHingeJoint", "SetHingeMotorForce",
    "SetHingeMotorVelocity", "AddHinge2Torques", "SetHinge2MotorForce", "SetHinge2MotorVelocity", "CreateNPC",
    "SetNPCCurrentWeapon", "GetNPCJoint", "SetNPCWeaponForward", "FireWeapon", "SetPlayerObject",
    "CreatePlayerCharacter", "CreateRobot", "GetClosestRobot", "GetWeaponForward", "CreateMeleeWeapon",
    "CreateRangedWeapon", "CreateRangedWeaponProjectile", "CreateLinearParticleSystem",
    "CreateRadialParticleSystem",
    // Time, the frame and input.
    "GetTime", "GetFrameTime", "SetFrameFunction", "SetFrameRateLimit", "IsKeyDown", "IsMouseButtonDown",
    "GetMouseMotion", "SetKeyFunction", "SetDefaultControls",
    // Characters and objects, the world, robots.
    "MoveForward", "MoveBackward", "StopMoving", "Turn", "GetHealth", "ApplyDamage", "DeleteObject", "GetKind",
    "GetTerrainHeight", "CastRay", "SetRobotArea", "SetRobotReinforcements",
    // Text on screen.
    "CreateLabel", "SetLabelText", "SetLabelPosition", "SetLabelColor", "ShowLabel", "ShowFrameRate",
    // The window.
    "SetMouseGrab", "Quit", "SetWindowTitle", "SetFullscreen",
    // Sound.
    "LoadSound", "PlaySound", "StopSound", "SetSoundLooping", "PlayMusic", "StopMusic", "SetVolume",
    "SetSoundDistance"};

// The numbers an argument can be: the ordinary ones a game passes and the awkward ones a careless
// script might.
inline constexpr double kInfinity = std::numeric_limits<double>::infinity();
inline constexpr double kNumbers[] = {0, 1, -1, 0.5, 2, 3, 10, 100, 257, 1000, 1280, 1e6, 1e30, -1e30, 1e300,
                                      std::numeric_limits<double>::quiet_NaN(), kInfinity, -kInfinity, 1e-30,
                                      2147483648.0, -2147483649.0, 65536, 16384, 0.01};

// The strings an argument can be: the files of the target's world (and missing ones), event and
// prelude function names, property names and types, joint names.
inline constexpr const char* kNames[] = {"crate.ozm", "walker.ozm", "hero.oz3", "robot.ozm", "rocket.ozm",
                                         "missing.ozm", "flat.tga", "smoke.tga", "missing.tga", "defaultfont.ozf",
                                         "OnThink", "OnFire", "OnDetonate", "Ev1", "Ev2", "Ev3", "number", "string",
                                         "boolean", "handle", "pointer", "hp", "knee", "ankle", "", "x",
                                         // Frame and key functions of the prelude (Boom fails every time),
                                         // key names known and not, and text no font has.
                                         "Tick", "OnKey", "Boom", "a", "up", "left shift", "f1", "escape",
                                         "no such key", "Score: 12", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac\xff\x01",
                                         // A sound of the world, a missing one, and a file that is no sound.
                                         "tone.wav", "missing.ogg"};

// What an argument is, and what it reads after its kind.
enum class EArgument : std::uint32_t
{
    Nil,       // nothing more
    Boolean,   // a byte: its lowest bit
    Number,    // an index into kNumbers
    Name,      // an index into kNames
    Vector,    // a table {x, y, z}: three indices into kNumbers
    Kept,      // a slot (0 .. kKept - 1): the answer kept there, or nil
    KeptAgain, // the same, so that earlier answers come up as often as new values
    Byte,      // a byte, as a number
    LongText,  // 64 KiB of text, every byte value among it
    Function,  // an index into kNames: the global of that name (a prelude function, or nil)
    Count
};

} // namespace fuzz::script
