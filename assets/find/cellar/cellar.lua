-- The cellar: a dim vault of old things. Then the cards (pairs) and the
-- keys and keyholes finish the scene.
ReadFile("find/hiddenscene.lua")
MakeHiddenScene("cellar", "cellar", "cellar", "scn3", "minigames/pairs.lua", 240)
