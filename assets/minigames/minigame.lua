-- The mini-game levels: one game window filling the level's area. `kind`
-- is the window type, `id` the level's name and conversation, `keys` the
-- game's own level keys, `beside` (optional) the windows the game finds
-- beside it in the level's area. The game window's grandparent is the level's
-- modal window, where the timer and the conversation are built. Every
-- game goes back to the map when done.
function MakeMiniGame(kind, id, seconds, keys, beside)
  local game = {
    name = id, x = 0, y = 0, w = 800, h = 600,
    conversation = id,
    NextLevelScript = "level/level.lua",
    Time = seconds,
  }
  for key, value in pairs(keys) do
    game[key] = value
  end
  local area = { name = "levelArea", x = 0, y = 0, w = 800, h = 600 }
  for _, window in ipairs(beside or {}) do
    table.insert(area, window)
  end
  table.insert(area, _G[kind](game))
  MakeDialog({ Window(area) })
end
