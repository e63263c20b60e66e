-- The board in the office after the second solved scene: the case so
-- far, pinned up. It solves nothing and leads back to the map.
ReadFile("find/hiddenscene.lua")
MakeHiddenScene("off_boards1", "off_boards1", "off_boards1", "scn6", "level/level.lua", 120)
