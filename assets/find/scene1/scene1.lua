-- Scene 1 of the map, solved by one click on it.
ReadFile("find/simplelevel.lua")
MakeSimpleLevel("scene1", "scene1", "scene1", 300)
