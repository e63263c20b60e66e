-- The garden: things lost in the grass. Then the mere at moonrise
-- (flipsaw) finishes the scene.
ReadFile("find/hiddenscene.lua")
MakeHiddenScene("garden", "garden", "garden", "scn2", "minigames/flipsaw.lua", 180)
