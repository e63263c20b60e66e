-- The map of Hollowmere: one plaque per scene. The map hides the scenes
-- still locked, marks those solved, and fades into the one the player
-- picks. A plaque is named after its scene's script, which is how the map
-- knows which scene it opens.
local SceneButton = Button or Window
local Picture = Bitmap or Window

local kScenes = {
  { "scene1", 96, 330 },
  { "scene2", 300, 420 },
  { "scene3", 470, 250 },
  { "scene4", 600, 400 },
  { "scene5", 330, 130 },
}

local map = { name = "levelselect", x = 0, y = 0, w = 800, h = 600 }
for _, scene in ipairs(kScenes) do
  local id = scene[1]
  local script = "find/" .. id .. "/" .. id .. ".lua"
  table.insert(map, SceneButton({
    name = script, x = scene[2], y = scene[3], w = 120, h = 90,
    graphics = { "level/" .. id, "level/" .. id .. "_down", "level/" .. id .. "_over" },
    command = function() NextLevel(script) end,
  }))
end

MakeDialog({
  Window({ name = "mapArea", x = 0, y = 0, w = 800, h = 600,
    Picture({ name = "mapBackground", x = 0, y = 0, w = 800, h = 600, image = "level/map" }),
    LevelSelect(map),
  }),
})
