-- The mere at moonrise, cut into 5 x 4 tiles to swap back into place.
ReadFile("minigames/minigame.lua")
MakeMiniGame("FlipsawWindow", "flipsaw", 300, {
  TileTexture = "minigames/mere",
  gridXSize = 5,
  gridYSize = 4,
  xOrigin = 400,
  yOrigin = 310,
})
