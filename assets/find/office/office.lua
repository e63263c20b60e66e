-- The inspector's office, where the case papers pile up. Then the jigsaw
-- and the compass rose (grid rotate) finish the scene.
-- The picture and its objects are the layers of office.psd, drawn by the
-- scene generator; the layers named "scn4-..." belong to this scene.
MakeDialog({
  Window({ name = "levelArea", x = 0, y = 0, w = 800, h = 600,
    Bitmap({ name = "backgroundimage", x = 0, y = 0, w = 800, h = 600 }),
    HiddenObjectGame({
      name = "office", x = 0, y = 0, w = 800, h = 600,
      PSDFile = "find/office/office.psd",
      scene = "scn4",
      conversation = "office",
      NextLevelScript = "minigames/jigsaw.lua",
      Time = 240,
    }),
  }),
})
