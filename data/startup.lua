-- Velmar demo game: the start-up script. The engine runs this once at start;
-- it builds the world through the engine functions, then the frame loop runs
-- until the window is closed.

print("Velmar demo: startup.lua is running")

-- A scriptable entity: typed properties and event bindings for an engine object.
local game = CreateScriptableEntity()
CreateScriptableEntityProperty(game, "title", "string")
SetScriptableEntityProperty(game, "title", "Velmar demo")
CreateScriptableEntityProperty(game, "score", "number")

print("Velmar demo: " .. GetScriptableEntityProperty(game, "title") .. " is ready")
