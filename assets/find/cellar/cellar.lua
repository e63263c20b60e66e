-- The cellar: a dim vault of old things. Then the cards (pairs) and the
-- keys and keyholes finish the scene.
-- The picture and its objects are the layers of cellar.psd, drawn by the
-- scene generator; the layers named "scn3-..." belong to this scene.
MakeDialog({
  Window({ name = "levelArea", x = 0, y = 0, w = 800, h = 600,
    Bitmap({ name = "backgroundimage", x = 0, y = 0, w = 800, h = 600 }),
    HiddenObjectGame({
      name = "cellar", x = 0, y = 0, w = 800, h = 600,
      PSDFile = "find/cellar/cellar.psd",
      scene = "scn3",
      conversation = "cellar",
      NextLevelScript = "minigames/pairs.lua",
      Time = 240,
    }),
  }),
})
