-- Two parlours that should be the same: five things differ. The pictures
-- are the layers of spotdiff.psd; each difference is a pair of layers whose
-- names end in "a" (left) and "b" (right).
ReadFile("minigames/minigame.lua")
MakeMiniGame("SpotTheDiff", "spotdiff", 180, {
  PSDFile = "minigames/spotdiff/spotdiff.psd",
  scene = "spotdiff",
}, {
  -- The picture behind the counter: the scene puts it here.
  Bitmap({ name = "backgroundimage", x = 0, y = 0, w = 800, h = 600 }),
  -- Below the countdown's plate, which the game puts at 378, 69 (34 high).
  Text({ name = "remainingDiffs", x = 200, y = 112, w = 400, h = 32, label = "", flags = kHAlignCenter,
         font = { "fonts/clarendon", 22, Color(240, 224, 190, 255) } }),
})
-- The hint counter, as the scenes have it, over the game: a hint sparkles
-- on a difference not yet found.
ReadFile("scripts/hintcounter.lua")
MakeDialog({ HintPanel(), HintCounter() })
