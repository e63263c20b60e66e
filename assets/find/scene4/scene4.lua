-- Scene 4 of the map, solved by one click on it.
ReadFile("find/simplelevel.lua")
MakeSimpleLevel("scene4", "scene4", "scene4", 480)
