-- Scene 5 of the map, solved by one click on it.
ReadFile("find/simplelevel.lua")
MakeSimpleLevel("scene5", "scene5", "scene5", 540)
