-- The map of Hollowmere, under its title: one plaque per scene, with its
-- name on it. The map hides the scenes still locked, marks those solved
-- (the mark carries the name too), and fades into
-- the one the player picks. A plaque is named after its scene's script,
-- which is how the map knows which scene it opens; each scene leads on
-- through its mini-games and back here.

local kScenes = {
  { "study", 96, 330 },
  { "garden", 300, 420 },
  { "cellar", 470, 250 },
  { "office", 600, 400 },
  { "pub", 330, 130 },
}

local kNameFont = { "__DEFAULT", 16, { 0.96, 0.92, 0.80, 1 } }

local map = { name = "levelselect", x = 0, y = 0, w = 800, h = 600 }
for _, scene in ipairs(kScenes) do
  local id, x, y = scene[1], scene[2], scene[3]
  local script = "find/" .. id .. "/" .. id .. ".lua"
  -- The scene's name on the plaque's lower edge, under its pips.
  table.insert(map, Button({
    name = script, x = x, y = y, w = 120, h = 90,
    graphics = { "level/" .. id, "level/" .. id .. "_down", "level/" .. id .. "_over" },
    command = function() NextLevel(script) end,
    Text({ name = id .. "Name", x = 4, y = 60, w = 112, h = 24, flags = 5, label = id .. "Name",
           font = kNameFont }),
  }))
end

MakeDialog({
  Window({ name = "mapArea", x = 0, y = 0, w = 800, h = 600,
    Bitmap({ name = "mapBackground", x = 0, y = 0, w = 800, h = 600, image = "level/map" }),
    Text({ name = "mapTitle", x = 0, y = 26, w = 800, h = 50, flags = 5, label = "mapTitle",
           font = { "fonts/clarendon", 34, Color(90, 56, 24, 255) } }),
    LevelSelect(map),
  }),
})
