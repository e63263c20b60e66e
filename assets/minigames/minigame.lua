-- The mini-game levels: one game window filling the level's area. `kind`
-- is the window type, `id` the level's name and conversation, `keys` the
-- game's own level keys, `beside` (optional) the windows the game finds
-- beside it in the level's area. The game window's grandparent is the
-- level's modal window, where the timer and the conversation are built.
--
-- The mini-games follow the scenes: each scene leads into its games, and
-- the last of them marks the scene solved, opens its journal page and goes
-- back to the map. A game not listed here goes back to the map as it is.
kMiniGameTrail = {
  squares = { solved = "study", journal = "journal/journal1.lua" },
  flipsaw = { solved = "garden", journal = "journal/journal2.lua" },
  pairs = { NextLevelScript = "minigames/keys.lua" },
  keys = { solved = "cellar", journal = "journal/journal3.lua" },
  jigsaw = { NextLevelScript = "minigames/gridrotate.lua" },
  gridrotate = { solved = "office", journal = "journal/journal4.lua" },
  spotdiff = { solved = "pub", journal = "journal/journal5.lua" },
}

function MakeMiniGame(kind, id, seconds, keys, beside)
  local game = {
    name = id, x = 0, y = 0, w = 800, h = 600,
    conversation = id,
    NextLevelScript = "level/level.lua",
    Time = seconds,
  }
  for key, value in pairs(kMiniGameTrail[id] or {}) do
    game[key] = value
  end
  for key, value in pairs(keys) do
    game[key] = value
  end
  -- The backdrop covers the whole screen: the game's board does not, and
  -- the screens below must not show around it. Games on a scene bring the
  -- picture the scene fills in among the windows beside them.
  local area = { name = "levelArea", x = 0, y = 0, w = 800, h = 600 }
  if beside then
    for _, window in ipairs(beside) do
      table.insert(area, window)
    end
  else
    table.insert(area, Bitmap({ name = "backgroundimage", x = 0, y = 0, w = 800, h = 600, image = "backgrounds/credits" }))
  end
  table.insert(area, _G[kind](game))
  MakeDialog({ Window(area) })
end
