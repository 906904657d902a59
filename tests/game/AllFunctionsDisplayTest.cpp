// One run of the real engine whose start-up script calls every one of the 53
// engine functions with right and wrong arguments and checks every answer.

#include "support/CharacterFiles.h"
#include "support/ImageWriter.h"
#include "support/ModelFiles.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/WorldTest.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Runs as one Lua chunk whose sections lean on each other: models are loaded before objects are
// made from them, and crate, w, gun and knee come back later as arguments of the right or the
// wrong kind. check marks the name in seen before it looks at the result, so a failing function
// still counts as checked, and many checks of one name count once. raises passes when pcall
// catches an error; an error outside it ends the chunk before the last print. none uses
// select('#') because a returned nil would otherwise look like no value.
const char* const kScript = R"LUA(
local failures, seen = 0, {}
local function check(name, ok, what)
  seen[name] = true
  if not ok then failures = failures + 1 print('FAIL ' .. name .. ': ' .. what) end
end
-- A wrong number of arguments raises a script error.
local function raises(name, ...)
  local ok = pcall(_G[name], ...)
  check(name, not ok, 'no error for ' .. select('#', ...) .. ' arguments')
end
local function isHandle(v) return type(v) == 'userdata' end
local function vec(v) return type(v) == 'table' and (v[1] .. ',' .. v[2] .. ',' .. v[3]) or tostring(v) end
local function none(name, ...) check(name, select('#', _G[name](...)) == 0, 'answered a value') end

-- The window, shading, fog, materials and models.
check('SetVideoMode', SetVideoMode(320, 240, 32) == false, 'the window did not open')
raises('SetVideoMode', 320, 240)
none('EnableWireframe') none('EnableFlatShading', 1, 2) none('EnableSmoothShading')
none('EnableFog') none('DisableFog', 'x')
check('SetFogColor', SetFogColor(0.5, 0.5, 0.5) == true, 'not true') raises('SetFogColor', 1, 2)
none('SetFogNear', 10) raises('SetFogNear') none('SetFogFar', 500) raises('SetFogFar', 1, 2)
check('LoadMaterial', LoadMaterial('smoke.tga') == true, 'smoke') check('LoadMaterial', LoadMaterial('nothing.tga') == false, 'missing') raises('LoadMaterial')
check('LoadModel', LoadModel('crate.ozm') == true, 'crate') raises('LoadModel', 'a', 'b')
LoadModel('walker.ozm') LoadModel('hero.oz3') LoadModel('robot.ozm')

-- The terrain.
check('LoadTerrainHeightmap', LoadTerrainHeightmap('flat.tga') == true, 'flat')
check('LoadTerrainHeightmap', LoadTerrainHeightmap('wide.tga') == false, 'not square')
check('LoadTerrainHeightmap', LoadTerrainHeightmap('nothing.tga') == false, 'missing')
raises('LoadTerrainHeightmap')
check('SetTerrainMaterial', SetTerrainMaterial('ground.tga') == true, 'ground')
check('SetTerrainMaterial', SetTerrainMaterial('nothing.tga') == false, 'missing')
raises('SetTerrainMaterial', 'a', 'b')

-- Props and the functions every object answers.
local crate = CreateDooDad('crate.ozm')
check('CreateDooDad', isHandle(crate), 'no prop') raises('CreateDooDad')
check('SetPosition', SetPosition(crate, 100, 1, 100) == true, '4 arguments')
check('SetPosition', SetPosition(crate, {100, 2, 100}) == true, 'table')
check('SetPosition', SetPosition(nil, 1, 2, 3) == false, 'nil') raises('SetPosition', crate, 1, 2)
check('GetPosition', vec(GetPosition(crate)) == '100,2,100', vec(GetPosition(crate)))
check('GetPosition', GetPosition(nil) == false, 'nil') raises('GetPosition')
check('SetRotation', SetRotation(crate, 0, 1, 0, 0) == true, 'turn') check('SetRotation', SetRotation(nil, 0, 1, 0, 1) == true, 'nil')
raises('SetRotation', crate, 0, 1, 0)
check('ApplyForce', ApplyForce(crate, 0, 1, 0) == true, 'force') check('ApplyForce', ApplyForce(nil, {1}) == false, 'nil')
raises('ApplyForce', crate)
check('GetForward', vec(GetForward(crate)) == '1,0,0', vec(GetForward(crate))) check('GetForward', GetForward(nil) == false, 'nil')
raises('GetForward', crate, 1)
check('SetForward', SetForward(crate, 0, 0, 1) == true, 'prop') check('SetForward', SetForward(nil, 0, 0, 1) == false, 'nil')
raises('SetForward', crate, 0, 1)

-- Scriptable entities.
local e = CreateScriptableEntity()
check('CreateScriptableEntity', isHandle(e), 'no entity') raises('CreateScriptableEntity', 1)
check('AttachScriptableEntityToTarget', AttachScriptableEntityToTarget(e, crate) == true, 'attach')
check('AttachScriptableEntityToTarget', AttachScriptableEntityToTarget(nil, crate) == false, 'nil') raises('AttachScriptableEntityToTarget', e)
check('GetScriptableEntityTarget', isHandle(GetScriptableEntityTarget(e)), 'no target')
check('GetScriptableEntityTarget', GetScriptableEntityTarget(nil) == false, 'nil') raises('GetScriptableEntityTarget')
check('CreateScriptableEntityProperty', CreateScriptableEntityProperty(e, 'hp', 'number') == true, 'number')
check('CreateScriptableEntityProperty', CreateScriptableEntityProperty(e, 'hp', 'number') == false, 'twice')
check('CreateScriptableEntityProperty', CreateScriptableEntityProperty(e, 'x', 'colour') == false, 'unknown type')
raises('CreateScriptableEntityProperty', e, 'y')
check('SetScriptableEntityProperty', SetScriptableEntityProperty(e, 'hp', '12') == true, 'set') raises('SetScriptableEntityProperty', e, 'hp')
check('GetScriptableEntityProperty', GetScriptableEntityProperty(e, 'hp') == 12, 'get')
check('GetScriptableEntityProperty', GetScriptableEntityProperty(e, 'none') == false, 'absent') raises('GetScriptableEntityProperty', e)
check('SetScriptableEntityEventFunction', SetScriptableEntityEventFunction(e, 'OnThink', 'Nothing') == true, 'bind')
raises('SetScriptableEntityEventFunction', e, 'OnThink')

-- Characters and their joints.
local w = CreateNPC('walker.ozm')
check('CreateNPC', isHandle(w), 'walker') check('CreateNPC', CreateNPC('unloaded.ozm') == nil, 'unloaded') raises('CreateNPC')
SetPosition(w, 200, 5, 200)
local knee, ankle = GetNPCJoint(w, 'knee'), GetNPCJoint(w, 'ankle')
check('GetNPCJoint', isHandle(knee) and isHandle(ankle), 'joints') check('GetNPCJoint', GetNPCJoint(w, 'none') == nil, 'none')
check('GetNPCJoint', GetNPCJoint(crate, 'knee') == nil, 'a prop') raises('GetNPCJoint', w)
local gun = CreateRangedWeapon('crate.ozm', 'gun', 'cross.tga')
check('CreateRangedWeapon', isHandle(gun), 'gun') check('CreateRangedWeapon', CreateRangedWeapon(nil, 'x', 'y') == nil, 'nil model')
raises('CreateRangedWeapon', 'crate.ozm')
none('CreateMeleeWeapon', 'crate.ozm', 'knife', 'cross.tga')
check('SetNPCCurrentWeapon', SetNPCCurrentWeapon(w, gun) == true, 'take') check('SetNPCCurrentWeapon', SetNPCCurrentWeapon(crate, gun) == false, 'a prop')
check('SetNPCCurrentWeapon', SetNPCCurrentWeapon(w, crate) == false, 'not a weapon') raises('SetNPCCurrentWeapon', w)
check('GetWeaponForward', vec(GetWeaponForward(gun)) == vec(GetForward(w)), 'follows its holder')
check('GetWeaponForward', vec(GetWeaponForward(crate)) == '0,0,0', 'not a weapon') raises('GetWeaponForward')
check('SetNPCWeaponForward', SetNPCWeaponForward(w, 0, 0, 1) == true, 'aim') check('SetNPCWeaponForward', SetNPCWeaponForward(crate, 0, 0, 1) == false, 'a prop')
raises('SetNPCWeaponForward', w, 0, 0)
check('FireWeapon', FireWeapon(w) == true, 'fire') check('FireWeapon', FireWeapon(crate) == false, 'a prop') raises('FireWeapon')
check('SetHingeMotorVelocity', SetHingeMotorVelocity(knee, 1) == true, 'hinge') check('SetHingeMotorVelocity', SetHingeMotorVelocity(ankle, 1) == false, 'hinge-2')
raises('SetHingeMotorVelocity', knee)
check('SetHingeMotorForce', SetHingeMotorForce(knee, 5) == true, 'hinge') check('SetHingeMotorForce', SetHingeMotorForce(nil, 5) == false, 'nil')
raises('SetHingeMotorForce', knee, 1, 2)
check('AddTorqueToHingeJoint', AddTorqueToHingeJoint(knee, 1) == true, 'hinge') check('AddTorqueToHingeJoint', AddTorqueToHingeJoint(knee, 0/0) == false, 'NaN')
raises('AddTorqueToHingeJoint', knee)
check('AddHinge2Torques', AddHinge2Torques(ankle, 1, 2) == true, 'hinge-2') check('AddHinge2Torques', AddHinge2Torques(knee, 1, 2) == false, 'a hinge')
raises('AddHinge2Torques', ankle, 1)
check('SetHinge2MotorForce', SetHinge2MotorForce(ankle, 2, 5) == true, 'hinge-2') raises('SetHinge2MotorForce', ankle, 2)
check('SetHinge2MotorVelocity', SetHinge2MotorVelocity(ankle, 1, 5) == true, 'hinge-2') check('SetHinge2MotorVelocity', SetHinge2MotorVelocity(knee, 1, 5) == false, 'a hinge')
raises('SetHinge2MotorVelocity', ankle)

-- The player.
local hero = CreatePlayerCharacter('hero.oz3')
check('CreatePlayerCharacter', isHandle(hero), 'hero') check('CreatePlayerCharacter', CreatePlayerCharacter('crate.ozm') == nil, 'not a character')
raises('CreatePlayerCharacter')
check('SetPlayerObject', SetPlayerObject(hero) == true, 'hero') check('SetPlayerObject', SetPlayerObject(nil) == false, 'nil') raises('SetPlayerObject')
SetPosition(hero, 1280, 2, 1280)

-- Sliders between objects with bodies.
local slider = CreateSliderJoint(w, nil)
check('CreateSliderJoint', isHandle(slider), 'to the world') check('CreateSliderJoint', CreateSliderJoint(crate, nil) == nil, 'no body')
raises('CreateSliderJoint', w)
check('SetSliderJointAxis', SetSliderJointAxis(slider, 0, 1, 0) == true, 'axis') check('SetSliderJointAxis', SetSliderJointAxis(slider, 0, 0, 0) == false, 'zero axis')
raises('SetSliderJointAxis', slider, 0, 1)
check('SetSliderMotorVelocity', SetSliderMotorVelocity(slider, 1) == true, 'slider') check('SetSliderMotorVelocity', SetSliderMotorVelocity(knee, 1) == false, 'a hinge')
raises('SetSliderMotorVelocity', slider)
check('SetSliderMotorMaxForce', SetSliderMotorMaxForce(slider, 10) == true, 'slider') raises('SetSliderMotorMaxForce', slider, 1, 2)
check('SetSliderStop', SetSliderStop(slider, 2) == true, 'slider') check('SetSliderStop', SetSliderStop(nil, 2) == false, 'nil') raises('SetSliderStop')

-- Rockets, smoke and robots.
local rocket = CreateRangedWeaponProjectile('rocket.ozm', 10, 5, 0, 0, 1, 0.2, 3, gun)
check('CreateRangedWeaponProjectile', isHandle(rocket), 'rocket')
check('CreateRangedWeaponProjectile', CreateRangedWeaponProjectile('rocket.ozm', 10, 5, 0, 0, 0, 0.2, 3, gun) == nil, 'no mass')
raises('CreateRangedWeaponProjectile', 'rocket.ozm', 10, 5, 0, 0, 1, 0.2, 3)
SetPosition(rocket, 1300, 50, 1300)
check('CreateLinearParticleSystem', isHandle(CreateLinearParticleSystem(rocket, 'smoke.tga', 0.1)), 'trail')
check('CreateLinearParticleSystem', CreateLinearParticleSystem(rocket, 'nothing.tga', 0.1) == nil, 'no image')
raises('CreateLinearParticleSystem', rocket, 'smoke.tga')
check('CreateRadialParticleSystem', isHandle(CreateRadialParticleSystem(1300, 10, 1300, 'smoke.tga', 20)), 'burst')
check('CreateRadialParticleSystem', CreateRadialParticleSystem(0/0, 10, 1300, 'smoke.tga', 20) == nil, 'NaN')
raises('CreateRadialParticleSystem', 1, 2, 3, 'smoke.tga')
local robot = CreateRobot()
check('CreateRobot', isHandle(robot), 'robot') raises('CreateRobot', 1)
SetPosition(robot, 700, 100, 700)
check('GetClosestRobot', isHandle(GetClosestRobot(701, 100, 700)), 'near') check('GetClosestRobot', GetClosestRobot(2000, 100, 2000) == nil, 'far')
raises('GetClosestRobot', 1, 2)

local count = 0
for _ in pairs(seen) do count = count + 1 end
print('checked ' .. count .. ' functions, ' .. failures .. ' failures')
)LUA";

// Builds a small game folder, lets the engine run kScript in it and judges the run by the script's
// last line. The names of files, joints and mesh groups written here are repeated in the script,
// so a change to one needs the same change in the other. A new engine function needs a check in
// the script and a higher count in the expectation below.
TEST(AllFunctionsDisplayTest, EveryEngineFunctionAnswersAsDocumented)
{
    // The paths below are relative, so the folder has to be there before the first file is
    // written.
    test::CTempDir dir;
    test::CopyDefaultFont();
    // A square image with 0 in every pixel, which gives the script a heightmap that loads and is
    // level all over.
    test::WriteFile("data/flat.tga", test::RawTgaBytes(257, 257, 32, [](int, int) { return 0u; }));
    // This file has to exist with unequal sides: the script expects it to be refused for its
    // shape, while a missing file is tried separately with nothing.tga.
    test::WriteFile("data/wide.tga", test::RawTgaBytes(20, 10, 32, [](int, int) { return 0u; }));
    // One plain grey image serves the terrain, the particles and the weapons. The script also asks
    // for nothing.tga and expects a refusal, so no file of that name may be added here.
    for (const char* image : {"ground.tga", "smoke.tga", "cross.tga"})
        test::WriteTgaImage(std::string("data/") + image, 16, 16, [](int, int) { return 0x808080u; });
    // The four .ozm models share this mesh. Its group name "body" is the one the box geometry
    // below refers to as its subgroup.
    test::WriteBoxMesh("data/parts.obj", {{"body", {0, 0, 0}, {0.5f, 0.5f, 0.5f}}});
    const std::string box = "<box_geom name='g' subgroup='body' size_x='1' size_y='1' size_z='1'/>";
    // The geometry stands outside any body, so a crate is an object without one. The script uses
    // that for its refusals: CreateSliderJoint answers nil for it, and it is neither a character
    // nor a weapon.
    test::WriteModelDefinition("data/crate.ozm", "parts.obj", box);
    // The definition is empty because the projectile's mass comes from the call: the same model
    // gives a rocket when the sixth argument is 1 and nil when it is 0.
    test::WriteModelDefinition("data/rocket.ozm", "parts.obj", "");
    // CreateRobot takes no arguments, so the script never names this model when it makes a robot;
    // it only loads it beforehand. The robot is then put at (700, 100, 700), where GetClosestRobot
    // has to find it from 1 unit away and not from (2000, 100, 2000), about 1838 units off.
    test::WriteModelDefinition("data/robot.ozm", "parts.obj", "<box_body name='b' mass='30' x='1' y='1' z='1'>" + box +
                                                                 "</box_body>");
    // The walker has two bodies joined twice, by a hinge with one axis and by a hinge-2 with two.
    // The script needs one joint of each kind, since it also hands each to functions meant for the
    // other: SetHingeMotorVelocity has to refuse the ankle and AddHinge2Torques the knee.
    test::WriteModelDefinition("data/walker.ozm", "parts.obj",
                               "<box_body name='a' mass='5' x='1' y='1' z='1'>" + box +
                                   "</box_body><box_body name='b' mass='5' x='1' y='1' z='1'>"
                                   "<position x='0' y='1.5' z='0'/></box_body>"
                                   "<hinge name='knee' body1='a' body2='b'><axis num='0' x='0' y='0' z='1'/></hinge>"
                                   "<hinge2 name='ankle' body1='a' body2='b'><axis num='0' x='0' y='1' z='0'/>"
                                   "<axis num='1' x='1' y='0' z='0'/></hinge2>");
    // The script loads this one as hero.oz3. It is the model CreatePlayerCharacter has to accept,
    // where crate.ozm gets nil.
    test::WritePlayerCharacter("hero", md3::StandardAnimations(2, 10), 2);
    // The engine looks for startup.lua in the working folder before data/startup.lua, so a file of
    // that name outside data would run in place of this one.
    test::WriteFile("data/startup.lua", kScript);

    bool sent = false;
    // The engine keeps running after its script, so the signal has to end it. The text waited for
    // closes the summary line whatever the number before it, so a run with 3 failures stops as
    // promptly as one with 0. The newline in it means the whole line has arrived before the signal
    // goes out.
    const test::SProcessResult result =
        test::RunUntilOutput(VELMAR_BINARY, {}, " failures\n", SIGTERM, std::chrono::seconds(60), &sent);
    // Without the summary the script broke off early or the time ran out, and the counts below
    // would mean nothing. The tail of the output is shown, as the cause is likeliest there. The
    // size is compared first because an unsigned 100 - 6000 would wrap to a huge offset and make
    // substr throw.
    ASSERT_TRUE(sent) << result.output.substr(result.output.size() > 6000 ? result.output.size() - 6000 : 0);
    // Both numbers matter: "checked 52 functions, 0 failures" would mean that one function is no
    // longer tried at all. The lambda after << is evaluated only when the expectation fails.
    EXPECT_NE(std::string::npos, result.output.find("checked 53 functions, 0 failures")) << [&] {
        std::string failures;
        // Copies each FAIL line with its newline: one that starts at 200 and has its newline at
        // 230 gives 31 characters. The newline is there because these lines are printed before the
        // summary, which has been seen by now.
        for (std::size_t at = result.output.find("FAIL "); at != std::string::npos;
             at = result.output.find("FAIL ", at + 1))
            failures += result.output.substr(at, result.output.find('\n', at) - at + 1);
        // The summary is at most a few dozen characters, so 60 take in the whole line and perhaps
        // some of what follows. The test for npos keeps substr from throwing.
        const std::size_t summary = result.output.find("checked ");
        return failures + (summary == std::string::npos ? "" : result.output.substr(summary, 60));
    }();
    // A process killed by SIGTERM would not count as exited, so this asks that the engine catch
    // the signal and finish by itself with status 0, even after all the wrong arguments it was
    // given.
    EXPECT_TRUE(result.exited && result.status == 0);
}

} // namespace
