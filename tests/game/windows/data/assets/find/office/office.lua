MakeDialog({ Window({ name = "levelArea", x = 0, y = 0, w = 800, h = 600,
  TestLevel({ name = "office", x = 0, y = 0, w = 800, h = 600, solved = "office",
              NextLevelScript = "level/level.lua", Time = 60,
              CutScene = "movies/office1", CutScene2 = "movies/office2" }) }) })
