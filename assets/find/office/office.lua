-- The inspector's office, where the case papers pile up. Then the jigsaw
-- and the compass rose (grid rotate) finish the scene.
ReadFile("find/hiddenscene.lua")
MakeHiddenScene("office", "office", "office", "scn4", "minigames/jigsaw.lua", 240)
