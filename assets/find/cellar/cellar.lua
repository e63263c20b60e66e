-- The cellar: a dim vault of old things.
-- The picture and its objects are the layers of cellar.psd, drawn by the
-- scene generator; the layers named "scn3-..." belong to this scene.
MakeDialog({
  Window({ name = "levelArea", x = 0, y = 0, w = 800, h = 600,
    Bitmap({ name = "backgroundimage", x = 0, y = 0, w = 800, h = 600 }),
    HiddenObjectGame({
      name = "cellar", x = 0, y = 0, w = 800, h = 600,
      PSDFile = "find/cellar/cellar.psd",
      scene = "scn3",
      solved = "cellar",
      NextLevelScript = "level/level.lua",
      Time = 240,
    }),
  }),
})
