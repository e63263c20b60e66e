MakeDialog({ Window({ name = "levelArea", x = 0, y = 0, w = 800, h = 600,
  TestLevel({ name = "scene1", x = 0, y = 0, w = 800, h = 600, solved = "scene1",
              NextLevelScript = "level/level.lua", Time = 60 }) }) })
