gMaps = (gMaps or 0) + 1
local map = { name = "levelselect", x = 0, y = 0, w = 800, h = 600 }
-- A test's own level keys for the map.
for key, value in pairs(gMapKeys or {}) do
  map[key] = value
end
for i, scene in ipairs({ "study", "garden", "cellar", "office", "pub" }) do
  local script = "find/" .. scene .. "/" .. scene .. ".lua"
  table.insert(map, TestButton({ name = script, x = 100 * i, y = 100, w = 80, h = 60 }))
end
table.insert(map, TestButton({ name = "legend", x = 0, y = 500, w = 80, h = 60 }))
table.insert(map, Window({ name = "find/pub/notabutton.lua", x = 0, y = 0, w = 10, h = 10 }))
MakeDialog({ Window({ name = "mapArea", x = 0, y = 0, w = 800, h = 600, LevelSelect(map) }) })
