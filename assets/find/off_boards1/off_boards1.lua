-- The office board after the second solved scene: it solves nothing and
-- leads back to the map.
ReadFile("find/simplelevel.lua")
MakeSimpleLevel("off_boards1", "off_boards1", "", 0)
