-- The board in the office after the fourth solved scene. It solves
-- nothing and leads back to the map.
-- The picture and its objects are the layers of off_boards2.psd, drawn by the
-- scene generator; the layers named "scn7-..." belong to this scene.
MakeDialog({
  Window({ name = "levelArea", x = 0, y = 0, w = 800, h = 600,
    Bitmap({ name = "backgroundimage", x = 0, y = 0, w = 800, h = 600 }),
    HiddenObjectGame({
      name = "off_boards2", x = 0, y = 0, w = 800, h = 600,
      PSDFile = "find/off_boards1/off_boards2.psd",
      scene = "scn7",
      conversation = "off_boards2",
      NextLevelScript = "level/level.lua",
      Time = 120,
    }),
  }),
})
