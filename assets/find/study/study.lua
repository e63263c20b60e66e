-- The study: find what the last tenant left behind. Then the lantern on
-- the jetty (squares) finishes the scene.
ReadFile("find/hiddenscene.lua")
MakeHiddenScene("study", "study", "study", "scn1", "minigames/squares.lua", 180)
