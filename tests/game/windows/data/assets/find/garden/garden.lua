MakeDialog({ Window({ name = "levelArea", x = 0, y = 0, w = 800, h = 600,
  TestLevel({ name = "garden", x = 0, y = 0, w = 800, h = 600, solved = "garden",
              NextLevelScript = "level/level.lua", Time = 60 }) }) })
