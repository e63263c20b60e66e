-- The demo's levels until the real scenes exist: a picture the player
-- clicks once its opening conversation is over. Each level solves its
-- scene (or nothing, for the office boards) and goes back to the map.
-- `folder` holds the level's script and its picture "<id>_bg".
function MakeSimpleLevel(folder, id, solved, seconds)
  MakeDialog({
    Window({ name = "levelArea", x = 0, y = 0, w = 800, h = 600,
      SimpleLevel({
        name = id, x = 0, y = 0, w = 800, h = 600,
        image = "find/" .. folder .. "/" .. id .. "_bg",
        solved = solved,
        conversation = id,
        NextLevelScript = "level/level.lua",
        Time = seconds,
      }),
    }),
  })
end
