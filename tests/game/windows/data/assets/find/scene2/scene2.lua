MakeDialog({ Window({ name = "levelArea", x = 0, y = 0, w = 800, h = 600,
  TestLevel({ name = "scene2", x = 0, y = 0, w = 800, h = 600, solved = "scene2",
              NextLevelScript = "level/level.lua", Time = 60 }) }) })
