-- The study: find what the last tenant left behind.
-- The picture and its objects are the layers of study.psd, drawn by the
-- scene generator; the layers named "scn1-..." belong to this scene.
MakeDialog({
  Window({ name = "levelArea", x = 0, y = 0, w = 800, h = 600,
    Bitmap({ name = "backgroundimage", x = 0, y = 0, w = 800, h = 600 }),
    HiddenObjectGame({
      name = "study", x = 0, y = 0, w = 800, h = 600,
      PSDFile = "find/study/study.psd",
      scene = "scn1",
      solved = "study",
      journal = "journal/journal1.lua",
      NextLevelScript = "level/level.lua",
      Time = 180,
    }),
  }),
})
