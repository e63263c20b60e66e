-- The board in the office after the fourth solved scene. It solves
-- nothing and leads back to the map.
ReadFile("find/hiddenscene.lua")
MakeHiddenScene("off_boards1", "off_boards2", "off_boards2", "scn7", "level/level.lua", 120)
