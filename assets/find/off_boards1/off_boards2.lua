-- The office board after the fourth solved scene.
ReadFile("find/simplelevel.lua")
MakeSimpleLevel("off_boards1", "off_boards2", "", 0)
