-- The hidden-object levels: the picture and its objects are the layers of
-- "find/<folder>/<stem>.psd", drawn by the scene generator; the layers
-- named "<scene>-..." belong to the level. `id` is the game window's name
-- and the level's conversation, `next` the script that follows it,
-- `seconds` its countdown, `keys` any further level keys.
function MakeHiddenScene(folder, stem, id, scene, next, seconds, keys)
  local game = {
    name = id, x = 0, y = 0, w = 800, h = 600,
    PSDFile = "find/" .. folder .. "/" .. stem .. ".psd",
    scene = scene,
    conversation = id,
    NextLevelScript = next,
    Time = seconds,
  }
  for key, value in pairs(keys or {}) do
    game[key] = value
  end
  MakeDialog({
    Window({ name = "levelArea", x = 0, y = 0, w = 800, h = 600,
      Bitmap({ name = "backgroundimage", x = 0, y = 0, w = 800, h = 600 }),
      HiddenObjectGame(game),
    }),
  })
end
