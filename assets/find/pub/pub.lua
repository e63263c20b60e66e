-- The Drowned Lantern, the pub by the water, where the case ends. Then
-- spot the difference finishes the scene.
ReadFile("find/hiddenscene.lua")
MakeHiddenScene("pub", "pub", "pub", "scn5", "minigames/spotdiff.lua", 240)
