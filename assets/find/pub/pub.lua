-- The Drowned Lantern, the pub by the water, where the case ends. Then
-- spot the difference finishes the scene.
-- The picture and its objects are the layers of pub.psd, drawn by the
-- scene generator; the layers named "scn5-..." belong to this scene.
MakeDialog({
  Window({ name = "levelArea", x = 0, y = 0, w = 800, h = 600,
    Bitmap({ name = "backgroundimage", x = 0, y = 0, w = 800, h = 600 }),
    HiddenObjectGame({
      name = "pub", x = 0, y = 0, w = 800, h = 600,
      PSDFile = "find/pub/pub.psd",
      scene = "scn5",
      conversation = "pub",
      NextLevelScript = "minigames/spotdiff.lua",
      Time = 240,
    }),
  }),
})
