MakeDialog({ Window({ name = "levelArea", x = 0, y = 0, w = 800, h = 600,
  TestLevel({ name = "scene3", x = 0, y = 0, w = 800, h = 600, solved = "scene3",
              NextLevelScript = "level/level.lua", Time = 60 }) }) })
