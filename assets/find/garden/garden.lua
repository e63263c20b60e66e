-- The garden: things lost in the grass.
-- The picture and its objects are the layers of garden.psd, drawn by the
-- scene generator; the layers named "scn2-..." belong to this scene.
MakeDialog({
  Window({ name = "levelArea", x = 0, y = 0, w = 800, h = 600,
    Bitmap({ name = "backgroundimage", x = 0, y = 0, w = 800, h = 600 }),
    HiddenObjectGame({
      name = "garden", x = 0, y = 0, w = 800, h = 600,
      PSDFile = "find/garden/garden.psd",
      scene = "scn2",
      solved = "garden",
      journal = "journal/journal2.lua",
      NextLevelScript = "level/level.lua",
      Time = 180,
    }),
  }),
})
