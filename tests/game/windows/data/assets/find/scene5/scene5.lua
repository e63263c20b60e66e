MakeDialog({ Window({ name = "levelArea", x = 0, y = 0, w = 800, h = 600,
  TestLevel({ name = "scene5", x = 0, y = 0, w = 800, h = 600, solved = "scene5",
              NextLevelScript = "level/level.lua", Time = 60 }) }) })
