-- Scene 3 of the map, solved by one click on it.
ReadFile("find/simplelevel.lua")
MakeSimpleLevel("scene3", "scene3", "scene3", 420)
