-- Scene 2 of the map, solved by one click on it.
ReadFile("find/simplelevel.lua")
MakeSimpleLevel("scene2", "scene2", "scene2", 360)
