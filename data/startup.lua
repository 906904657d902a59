-- Velmar demo: a valley of robots, an arena above it, and you with a rocket launcher.
--
-- The engine runs this file once at start. It builds the world through the engine's
-- functions and binds script functions to events; then the frame loop runs until the
-- window is closed, calling those functions back when their events happen.
--
-- Controls: move the mouse to look, hold the up arrow or W to run, S to step back,
-- A and D to turn, space or the left mouse button to fire, F11 for full screen. The score
-- and the time of play show in the top right corner. Escape frees the mouse pointer (a
-- click takes it back); Q or closing the window quits. Everything the engine
-- says goes to the console and to log.html in the folder the game was started from.
--
-- Every file named here is found on the search path: the working folder, then data/,
-- then the folders and .pk3 archives inside data/ (this game keeps its meshes,
-- textures and sounds in data/demo.pk3).

print("Velmar demo: building the world")
SetWindowTitle("Velmar demo: the robots' valley")

---------------------------------------------------------------------------------------
-- Where things are. The height map is 257 x 257 pixels, 10 world units apart, so the
-- ground spans 0..2560 along x and z. The arena is flat at height 48 within 70 units of
-- (860, 840); the robots patrol the valley below it, round (740, 725).
---------------------------------------------------------------------------------------
local ARENA = {860, 48, 840}
local GROUND = ARENA[2]
local VALLEY = {740, 30, 725}

-- The valley winds on to the west, past the foot of the arena's slope. Every five hits
-- the robots fall back along it, from the stretch below the gate to that western reach
-- and later back again: all robots patrol one rectangle, so the whole swarm moves. The
-- robots already out drift over at a walking pace, and reinforcements drop in at the
-- new stretch. Both are sandy floor in plain view from the arena's rim: the first
-- through the gate, the western one from the slope a few steps west of the start.
local ROBOT_AREAS = {
  {name = "the valley below the gate", minX = 700, minZ = 700, maxX = 775, maxZ = 750},
  {name = "the valley's western reach", minX = 580, minZ = 750, maxX = 660, maxZ = 810},
}
local HITS_TO_FALL_BACK = 5
-- Where the robots are now: the guards aim at its middle.
local robotArea = ROBOT_AREAS[1]
local function AreaMiddle(area)
  return {(area.minX + area.maxX) / 2, VALLEY[2], (area.minZ + area.maxZ) / 2}
end

-- Vector tables are {x, y, z}; the engine accepts them wherever it takes a point.
local function add(a, b) return {a[1] + b[1], a[2] + b[2], a[3] + b[3]} end
local function sub(a, b) return {a[1] - b[1], a[2] - b[2], a[3] - b[3]} end
local function scale(a, s) return {a[1] * s, a[2] * s, a[3] * s} end
local function length(a) return math.sqrt(a[1] * a[1] + a[2] * a[2] + a[3] * a[3]) end
local function unit(a)
  local l = length(a)
  if l == 0 then return {1, 0, 0} end
  return scale(a, 1 / l)
end

---------------------------------------------------------------------------------------
-- The window and the look of the world
---------------------------------------------------------------------------------------
-- Nothing is drawn before a video mode is set: 800 x 600 pixels, 32 bits a pixel.
SetVideoMode(800, 600, 32)

-- Fog the colour of the sky, so the far hills fade into it.
SetFogColor(0.62, 0.74, 0.88)
SetFogNear(120)
SetFogFar(700)

-- The game opens with a short show of the renderer's modes: a second of wireframe
-- with no fog, a second of flat shading, then smooth shading with the fog rolling in
-- (see Director below).
DisableFog()
EnableWireframe()

---------------------------------------------------------------------------------------
-- Terrain
---------------------------------------------------------------------------------------
-- Heights come from the first byte of each pixel; the texture is stretched over the
-- whole map.
LoadTerrainHeightmap("heightmap.tga")
SetTerrainMaterial("textures/terrain.tga")

---------------------------------------------------------------------------------------
-- Materials and models, loaded once and shared by everything made from them
---------------------------------------------------------------------------------------
LoadMaterial("smoke.tga")
for _, file in ipairs({"crate.ozm", "rock.ozm", "gate.ozm", "walker.ozm", "cart.ozm", "radar.ozm",
                       "robot.ozm", "rocket.ozm", "hero.oz3", "guard.oz3", "launcher.oz3"}) do
  if not LoadModel(file) then print("Velmar demo: could not load " .. file) end
end

---------------------------------------------------------------------------------------
-- Sound: effects heard from where they happen, and music
---------------------------------------------------------------------------------------
-- LoadSound reads a sound file once and shares it; PlaySound starts a voice of it and
-- answers the voice's handle. Its second argument says where the voice plays: nil for a
-- sound of the listener's own (the player's feet), a point {x, y, z}, or an object's
-- handle, which the voice follows until it ends or the object is gone. The listener is
-- the camera, so a rocket passing on the left is heard on the left. A looping voice
-- plays on until StopSound, or until the object it follows is gone.
local sounds = {}
for _, name in ipairs({"launch", "hiss", "blast", "hum", "steps"}) do
  sounds[name] = LoadSound("sounds/" .. name .. ".ogg")
end
-- Everything at full volume, the music at a third of it (both 0..1).
SetVolume(1, 0.35)
-- A voice is at full loudness within 15 units and fades with distance beyond, down
-- to what it has at 500 units: the robots in the valley, 100 units below the
-- arena, are heard, but softly.
SetSoundDistance(15, 500)
-- The music is read from its file as it plays, and starts over at its end.
PlayMusic("sounds/music.ogg", true)

-- Plays the sound of that name at where (as PlaySound takes it), looping it when loop
-- is true; answers the voice, or nil when the sound could not be loaded.
local function Play(name, where, volume, pitch, loop)
  local sound = sounds[name]
  if not sound then return nil end
  local voice = PlaySound(sound, where, volume, pitch)
  if voice and loop then SetSoundLooping(voice, true) end
  return voice
end

---------------------------------------------------------------------------------------
-- Props: meshes with collision geometry but no body, placed where they stand
---------------------------------------------------------------------------------------
local function Prop(file, x, y, z, turn)
  local prop = CreateDooDad(file)
  SetPosition(prop, x, y, z)
  -- SetRotation turns to an angle (radians) about an axis; here about the vertical.
  if turn then SetRotation(prop, 0, 1, 0, turn) end
  return prop
end

-- A gate on the arena's rim, its passage facing the valley.
Prop("gate.ozm", 821, GROUND, 795, -2.31)
-- Crates stacked by the path; a crate is a 1-unit cube standing on its centre.
Prop("crate.ozm", 827.3, GROUND + 0.5, 800.3, 0.2)
Prop("crate.ozm", 828.5, GROUND + 0.5, 801.2, 0.5)
Prop("crate.ozm", 827.9, GROUND + 1.5, 800.8, 0.9)
Prop("crate.ozm", 871, GROUND + 0.5, 806)
-- Rocks round the arena.
Prop("rock.ozm", 827.7, GROUND, 792.5, 1.0)
Prop("rock.ozm", 884, GROUND, 872, 2.5)
Prop("rock.ozm", 900, GROUND, 815, 4.0)

---------------------------------------------------------------------------------------
-- The player: a character seen from its own eyes, holding a rocket launcher
---------------------------------------------------------------------------------------
-- A global, unlike most names here, so that scripts run after this one can reach it.
player = CreatePlayerCharacter("hero.oz3")
SetPosition(player, 832, GROUND + 2, 810)
-- Face the valley: SetForward turns a character about the vertical.
SetForward(player, VALLEY[1] - 832, 0, VALLEY[3] - 810)
SetPlayerObject(player)

-- A ranged weapon: its model (drawn in the holder's hand), a name and a crosshair.
local launcher = CreateRangedWeapon("launcher.oz3", "launcher", "crosshair.tga")
SetNPCCurrentWeapon(player, launcher)

-- The game's own state lives in a scriptable entity's typed properties, where any
-- function can read it back.
local game = CreateScriptableEntity()
CreateScriptableEntityProperty(game, "score", "number")
CreateScriptableEntityProperty(game, "shots", "number")
SetScriptableEntityProperty(game, "score", 0)
SetScriptableEntityProperty(game, "shots", 0)

---------------------------------------------------------------------------------------
-- On screen: the score and the time of play in the top right corner, in gold, and now
-- and then a message across the middle for a few seconds. Labels are drawn in the
-- engine's font, 8 pixels a character and 15 high, from their top-left corner.
---------------------------------------------------------------------------------------
local SCREEN_WIDTH = 800
local scoreLabel = CreateLabel("", 0, 8)
SetLabelColor(scoreLabel, 1, 0.8, 0.1)
local messageLabel = CreateLabel("", 0, 150)
ShowLabel(messageLabel, false)
-- The play starts when the opening show ends (see Director); GetTime counts from the
-- engine's start.
local playStart = nil
local messageUntil = 0

local function Count(n, word)
  return n .. " " .. word .. (n == 1 and "" or "s")
end

local function ShowScore()
  local played = playStart and math.floor(GetTime() - playStart) or 0
  local text = string.format("Score: %s / %s   %d:%02d", Count(GetScriptableEntityProperty(game, "score"), "hit"),
                             Count(GetScriptableEntityProperty(game, "shots"), "rocket"),
                             math.floor(played / 60), played % 60)
  SetLabelText(scoreLabel, text)
  -- Right-aligned, 8 pixels in from the window's edge.
  SetLabelPosition(scoreLabel, SCREEN_WIDTH - 8 - 8 * #text, 8)
end

local function ShowMessage(text, seconds)
  SetLabelText(messageLabel, text)
  SetLabelPosition(messageLabel, (SCREEN_WIDTH - 8 * #text) / 2, 150)
  ShowLabel(messageLabel, true)
  messageUntil = GetTime() + seconds
end

ShowScore()

-- A weapon raises "OnFire" on its entity when its holder fires it (at most once a
-- second); the bound function decides what firing does.
local launcherMind = CreateScriptableEntity()
AttachScriptableEntityToTarget(launcherMind, launcher)
SetScriptableEntityEventFunction(launcherMind, "OnFire", "PlayerFires")

-- Launches a rocket from a weapon along aim, with a smoke trail; what happens when it
-- detonates is up to the function bound to its "OnDetonate".
local function LaunchRocket(weapon, aim, onDetonate)
  local from = add(GetPosition(weapon), add(scale(aim, 2.5), {0, 1.2, 0}))
  -- Model, thrust, launch velocity (x, y, z), mass, radius, lifetime in seconds, owner.
  local velocity = scale(aim, 60)
  local rocket = CreateRangedWeaponProjectile("rocket.ozm", 300, velocity[1], velocity[2], velocity[3],
                                              1, 0.2, 4, weapon)
  if not rocket then return nil end
  SetPosition(rocket, from)
  CreateLinearParticleSystem(rocket, "smoke.tga", 0.03)
  -- The bang of the launch stays where it was fired; the hiss of the flight follows
  -- the rocket, and ends with it.
  Play("launch", from, 1, 1)
  Play("hiss", rocket, 0.5, 1, true)
  local mind = CreateScriptableEntity()
  AttachScriptableEntityToTarget(mind, rocket)
  SetScriptableEntityEventFunction(mind, "OnDetonate", onDetonate)
  return rocket
end

-- Aim help: the robots fly below the arena's rim, and a weapon aims level, where its
-- holder faces. Look along that line for a robot (GetClosestRobot finds one within 50
-- units of a point) and aim straight at the first one found.
local function RobotAhead(from, aim)
  for distance = 20, 400, 20 do
    local point = add(from, scale(aim, distance))
    local robot = GetClosestRobot(point[1], VALLEY[2], point[3])
    if robot then return robot end
  end
  return nil
end

function PlayerFires(entity)
  local weapon = GetScriptableEntityTarget(entity)
  local from = GetPosition(weapon)
  local aim = GetWeaponForward(weapon)
  local robot = RobotAhead(from, aim)
  if robot then
    aim = unit(sub(GetPosition(robot), from))
  else
    aim = unit(add(aim, {0, 0.06, 0})) -- a little above level, to fly further
  end
  if LaunchRocket(weapon, aim, "PlayerRocketDetonated") then
    SetScriptableEntityProperty(game, "shots", GetScriptableEntityProperty(game, "shots") + 1)
    ShowScore()
  end
end

-- A rocket's entity still has its rocket while "OnDetonate" runs; the rocket is removed
-- at the start of the next frame.
function PlayerRocketDetonated(entity)
  local at = GetPosition(GetScriptableEntityTarget(entity))
  Play("blast", at, 1, 1)
  if not GetClosestRobot(at[1], at[2], at[3]) then return end
  local score = GetScriptableEntityProperty(game, "score") + 1
  SetScriptableEntityProperty(game, "score", score)
  ShowScore()
  -- A burst of smoke marks a hit.
  CreateRadialParticleSystem(at[1], at[2], at[3], "smoke.tga", 30)
  if score % HITS_TO_FALL_BACK == 0 then
    -- The area after this one, and after the last the first again.
    local following = ROBOT_AREAS[1]
    for i, area in ipairs(ROBOT_AREAS) do
      if area == robotArea then following = ROBOT_AREAS[i % #ROBOT_AREAS + 1] end
    end
    robotArea = following
    -- Reinforcements drop in from high above, as the built-in ones do.
    SetRobotArea(following.minX, following.minZ, following.maxX, following.maxZ, 100)
    print("Velmar demo: the robots fall back to " .. following.name)
    ShowMessage("The robots fall back to " .. following.name .. "!", 4)
  end
end

---------------------------------------------------------------------------------------
-- Robots: flying enemies that patrol the valley, drop bombs, explode when they touch
-- the ground, and call in three more whenever fewer than four are left. They start in
-- the engine's own patrol area, the stretch below the gate (ROBOT_AREAS[1]); the
-- player's hits send them along the valley (see PlayerRocketDetonated).
---------------------------------------------------------------------------------------
-- Each robot hums as it flies: a looping voice that follows it, and ends when the robot
-- is gone. The engine sends robots of its own, whose handles the script is never given,
-- so the frame function also looks round the robots' area for robots not heard yet (see
-- DemoFrame). A robot has one handle, which serves as a table key.
local humming, hummed = {}, 0
local function Hum(robot)
  if robot and not humming[robot] then
    humming[robot] = true
    -- Pitches from 0.9 to 1.1 in turn (1 plays the sound as made), so that together the
    -- robots beat and swarm rather than drone as one.
    hummed = hummed + 1
    Play("hum", robot, 0.6, 0.9 + 0.05 * (hummed % 5), true)
  end
end

-- Lets go of the robots that are gone (a gone handle prints as "handle (gone)"), so the
-- table does not grow over a long game.
local function ForgetWreckedRobots()
  for robot in pairs(humming) do
    if tostring(robot) == "handle (gone)" then humming[robot] = nil end
  end
end

for i = 1, 4 do
  local robot = CreateRobot()
  SetPosition(robot, 700 + 25 * i, 60, 700 + 12 * i)
  Hum(robot)
end

---------------------------------------------------------------------------------------
-- Guards: characters that run rounds in the arena and fire rockets into the valley
---------------------------------------------------------------------------------------
-- Every character raises "OnThink" once a frame; a guard's thoughts steer it round its
-- post, and every few seconds it stops, turns to the robots, fires its weapon (whose
-- "OnFire" launches the rocket) and then runs on.
local GUARD_RUNS, GUARD_AIMS, GUARD_STANDS = 3, 0.4, 1.2  -- seconds

local function Guard(x, z, radius, firstStop)
  local guard = CreateNPC("guard.oz3")
  SetPosition(guard, x + radius, GROUND + 2, z)
  local weapon = CreateRangedWeapon("launcher.oz3", "launcher", "crosshair.tga")
  SetNPCCurrentWeapon(guard, weapon)

  local mind = CreateScriptableEntity()
  AttachScriptableEntityToTarget(mind, guard)
  -- What belongs to a guard is kept in its entity's properties, where the entity's
  -- functions read it back. When it next stops, fires and runs on are times on GetTime's
  -- clock; a guard stands while stopAt <= now < runAt.
  for name, value in pairs({postX = x, postZ = z, radius = radius, stopAt = firstStop, fireAt = 0, runAt = 0}) do
    CreateScriptableEntityProperty(mind, name, "number")
    SetScriptableEntityProperty(mind, name, value)
  end
  SetScriptableEntityEventFunction(mind, "OnThink", "GuardThinks")

  local weaponMind = CreateScriptableEntity()
  AttachScriptableEntityToTarget(weaponMind, weapon)
  SetScriptableEntityEventFunction(weaponMind, "OnFire", "GuardFires")
  return guard
end

function GuardThinks(entity)
  local guard = GetScriptableEntityTarget(entity)
  local function get(name) return GetScriptableEntityProperty(entity, name) end
  local now = GetTime()
  local at = GetPosition(guard)
  -- Through the opening show the guards only keep to their rounds: their first stop comes
  -- two seconds into the play at the earliest, however long the show took.
  if playStart and now >= math.max(get("stopAt"), playStart + 2) then
    -- Stop, and stand facing the robots until it is time to run on.
    StopMoving(guard)
    SetScriptableEntityProperty(entity, "stopAt", now + GUARD_STANDS + GUARD_RUNS)
    SetScriptableEntityProperty(entity, "fireAt", now + GUARD_AIMS)
    SetScriptableEntityProperty(entity, "runAt", now + GUARD_STANDS)
  end
  if now < get("runAt") then
    local toRobots = sub(AreaMiddle(robotArea), at)
    SetForward(guard, toRobots[1], 0, toRobots[3])
    if get("fireAt") > 0 and now >= get("fireAt") then
      SetScriptableEntityProperty(entity, "fireAt", 0)
      local look = GetForward(guard)
      SetNPCWeaponForward(guard, look[1], look[2], look[3])
      FireWeapon(guard)
    end
    return
  end
  if get("runAt") > 0 then
    SetScriptableEntityProperty(entity, "runAt", 0)
    MoveForward(guard)
  end
  -- A character made from an .oz3 runs where it faces: keep it going round its post by
  -- facing along the circle, a little inward.
  local post = {x = get("postX"), z = get("postZ"), radius = get("radius")}
  local out = {at[1] - post.x, 0, at[3] - post.z}
  local along = {-out[3], 0, out[1]}
  local heading = add(unit(along), scale(unit(out), -0.4 * length(out) / post.radius))
  SetForward(guard, heading[1], 0, heading[3])
end

-- What a rocket launched towards `to` would meet first within `range` units, when it
-- starts from a weapon whose position raised by 1.2 is `from` (see LaunchRocket): as
-- CastRay answers, the thing met (nil for nothing) and the point.
local function FirstInLine(from, to, range)
  local aim = unit(sub(to, from))
  return CastRay(add(from, scale(aim, 2.5)), aim, range)
end

-- A guard aims at the robot nearest the middle of the robots' area when nothing stands
-- in the way; else across the valley, a little above level (a rocket aimed down at a
-- robot below the rim would only blow up on the arena's floor). It holds its fire while
-- a crate, the gate, the player or another guard stands close in that line of fire.
-- Rockets sink a little as they fly, so the line looked along runs 1.5 units under the
-- robot, and the shot over the valley climbs.
function GuardFires(entity)
  local weapon = GetScriptableEntityTarget(entity)
  local from = add(GetPosition(weapon), {0, 1.2, 0})
  local middle = AreaMiddle(robotArea)
  local robot = GetClosestRobot(middle[1], middle[2], middle[3])
  if robot then
    local at = GetPosition(robot)
    local range = length(sub(at, from))
    local hit, point = FirstInLine(from, {at[1], at[2] - 1.5, at[3]}, range)
    if not hit or hit == robot or length(sub(point, from)) > range - 3 then
      LaunchRocket(weapon, unit(sub(at, from)), "GuardRocketDetonated")
      return
    end
  end
  local across = {middle[1], GROUND + 10, middle[3]}
  if not FirstInLine(from, across, 80) then
    LaunchRocket(weapon, unit(sub(across, from)), "GuardRocketDetonated")
  end
end

function GuardRocketDetonated(entity)
  local at = GetPosition(GetScriptableEntityTarget(entity))
  Play("blast", at, 1, 1)
  if GetClosestRobot(at[1], at[2], at[3]) then print("A guard hit a robot") end
end

-- (Posts clear of the gate, the radar and the crates: a rocket that hits something close
-- by hurts the guard that fired it.)
-- Their first stops come a second apart, from about when the opening show ends.
Guard(817, 789.4, 3, 3)
Guard(852, 822, 4, 4)
Guard(880, 850, 12, 5)

---------------------------------------------------------------------------------------
-- Machines built from model definitions, driven through their joints
---------------------------------------------------------------------------------------
-- The walker: two legs on hinge joints, driven as motors in turn so that it waddles.
local walker = CreateNPC("walker.ozm")
SetPosition(walker, 819.1, GROUND + 0.75, 806.3)
local leftHip, rightHip = GetNPCJoint(walker, "left_hip"), GetNPCJoint(walker, "right_hip")
SetHingeMotorForce(leftHip, 150)
SetHingeMotorForce(rightHip, 150)
-- A kick to start the left leg swinging.
AddTorqueToHingeJoint(leftHip, 40)

local walkerMind = CreateScriptableEntity()
AttachScriptableEntityToTarget(walkerMind, walker)
CreateScriptableEntityProperty(walkerMind, "steps", "number")
SetScriptableEntityProperty(walkerMind, "steps", 0)
SetScriptableEntityEventFunction(walkerMind, "OnThink", "WalkerThinks")

function WalkerThinks(entity)
  local steps = GetScriptableEntityProperty(entity, "steps") + 1
  SetScriptableEntityProperty(entity, "steps", steps)
  -- Swap the legs about twice a second (at about 60 thoughts a second).
  local speed = (math.floor(steps / 30) % 2 == 0) and 2 or -2
  SetHingeMotorVelocity(leftHip, speed)
  SetHingeMotorVelocity(rightHip, -speed)
end

-- A mine cart on a slider: joined to the world (nil) along x, pushed to and fro by the
-- slider's motor, never further than 12 units past where it started.
local cart = CreateNPC("cart.ozm")
SetPosition(cart, 823.9, GROUND + 0.5, 786.3)
local rail = CreateSliderJoint(cart, nil)
SetSliderJointAxis(rail, 1, 0, 0)
SetSliderMotorMaxForce(rail, 800)
SetSliderMotorVelocity(rail, 3)
SetSliderStop(rail, 12)
-- A shove along the rail, before the motor takes over.
ApplyForce(cart, 4000, 0, 0)

local cartMind = CreateScriptableEntity()
AttachScriptableEntityToTarget(cartMind, cart)
CreateScriptableEntityProperty(cartMind, "ticks", "number")
SetScriptableEntityProperty(cartMind, "ticks", 0)
SetScriptableEntityEventFunction(cartMind, "OnThink", "Director")

-- A radar mast: its dish on a hinge-2 joint, panning round on the first axis while
-- the second axis nods it up and down.
local radar = CreateNPC("radar.ozm")
SetPosition(radar, 807.4, GROUND + 2, 798.4)
local mount = GetNPCJoint(radar, "mount")
SetHinge2MotorForce(mount, 1, 400)
SetHinge2MotorVelocity(mount, 1, 0.8)
SetHinge2MotorForce(mount, 2, 200)
AddHinge2Torques(mount, 0, 30)

-- The cart's thoughts also run the show: the opening sequence of render modes, the
-- cart's direction, and the radar's nod.
function Director(entity)
  local ticks = GetScriptableEntityProperty(entity, "ticks") + 1
  SetScriptableEntityProperty(entity, "ticks", ticks)
  if ticks == 60 then
    EnableFlatShading()
  elseif ticks == 120 then
    EnableSmoothShading()
    EnableFog()
    print("Velmar demo: go! Hit the robots in the valley with rockets.")
    playStart = GetTime()
    ShowMessage("Hit the robots in the valley with rockets!", 4)
  end
  -- Back and forth along the rail every four seconds or so.
  SetSliderMotorVelocity(rail, (math.floor(ticks / 240) % 2 == 0) and 3 or -3)
  SetHinge2MotorVelocity(mount, 2, math.sin(ticks / 60) * 0.4)
end

---------------------------------------------------------------------------------------
-- The keys, and what changes with time
---------------------------------------------------------------------------------------
-- The engine's own controls stay on: the mouse look, the up arrow, space and the left
-- button. W, S, A and D are the game's, and must not fight them. In every frame the
-- engine first calls the key function for each press and release, then applies its own
-- controls, which stop the player in every frame the up arrow is not held; then the
-- frame function runs, before the physics. So a MoveForward given when W goes down
-- would be undone in the same frame: W and S are obeyed in the frame function instead,
-- every frame they are held, where nothing undoes them. Letting go of W or S stops the
-- player once, from the key function: the engine's controls would stop it too, but
-- only while they are on. That runs ahead of the engine's up arrow, so running on the
-- arrow goes on.
local TURN_SPEED = 2  -- radians a second, for A and D

-- F11 switches between the window and full screen; Q ends the game as closing the window
-- does. (Escape lets the pointer go, a click takes it back: the engine does that itself.)
local fullscreen = false
function DemoKey(key, down)
  if not down and (key == "w" or key == "s") then StopMoving(player) end
  if down and key == "f11" then
    fullscreen = not fullscreen
    SetFullscreen(fullscreen)
  elseif down and key == "q" then
    Quit()
  end
end

local shownSecond = 0
-- The footsteps' voice while the player runs (W, the up arrow or S held), else nil; the
-- steps are the player's own, heard from no place.
local footsteps = nil
local robotsLookedFor = 0
function DemoFrame(seconds)
  if IsKeyDown("w") then
    MoveForward(player)
  elseif IsKeyDown("s") then
    MoveBackward(player)
  end
  local running = IsKeyDown("w") or IsKeyDown("up") or IsKeyDown("s")
  if running and not footsteps then
    footsteps = Play("steps", nil, 0.7, 1, true)
  elseif not running and footsteps then
    StopSound(footsteps)
    footsteps = nil
  end
  -- Positive yaw turns to the left, as the mouse does moving left.
  local turn = (IsKeyDown("a") and 1 or 0) - (IsKeyDown("d") and 1 or 0)
  if turn ~= 0 then Turn(player, turn * TURN_SPEED * seconds, 0) end

  local now = GetTime()
  if playStart and math.floor(now - playStart) ~= shownSecond then
    shownSecond = math.floor(now - playStart)
    ShowScore()
  end
  if messageUntil > 0 and now >= messageUntil then
    messageUntil = 0
    ShowLabel(messageLabel, false)
  end
  -- Once a second, a robot near the middle of the robots' area that is not humming yet
  -- (one the engine sent) starts to.
  if now >= robotsLookedFor + 1 then
    robotsLookedFor = now
    ForgetWreckedRobots()
    local middle = AreaMiddle(robotArea)
    Hum(GetClosestRobot(middle[1], middle[2], middle[3]))
  end
end

SetKeyFunction("DemoKey")
SetFrameFunction("DemoFrame")

---------------------------------------------------------------------------------------
-- Odds and ends
---------------------------------------------------------------------------------------
-- Melee weapons can be made, but the engine does not hand scripts a handle to one:
-- CreateMeleeWeapon answers nothing.
print("Velmar demo: CreateMeleeWeapon answered " .. select("#", CreateMeleeWeapon("crate.ozm", "club", "crosshair.tga")) ..
      " values")

local p = GetPosition(player)
print("Velmar demo: ready. The player stands at " .. math.floor(p[1]) .. ", " .. math.floor(p[2]) .. ", " ..
      math.floor(p[3]) .. "; " .. "robots patrol the valley below the gate.")
