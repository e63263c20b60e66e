gBoards1 = (gBoards1 or 0) + 1
MakeDialog({ Window({ name = "levelArea", x = 0, y = 0, w = 800, h = 600,
  TestLevel({ name = "boards1", x = 0, y = 0, w = 800, h = 600, NextLevelScript = "level/level.lua" }) }) })
