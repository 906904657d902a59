-- Velmar demo game: the start-up script. The engine runs this once at start;
-- it builds the world through the engine functions, then the frame loop runs
-- until the window is closed.

print("Velmar demo: startup.lua is running")

-- The window: nothing is drawn until a video mode is set.
SetVideoMode(800, 600, 32)
SetFogColor(0.7, 0.8, 0.9)
SetFogNear(200)
SetFogFar(1200)
EnableFog()

-- A scriptable entity: typed properties and event bindings for an engine object.
local game = CreateScriptableEntity()
CreateScriptableEntityProperty(game, "title", "string")
SetScriptableEntityProperty(game, "title", "Velmar demo")
CreateScriptableEntityProperty(game, "score", "number")

print("Velmar demo: " .. GetScriptableEntityProperty(game, "title") .. " is ready")
