-- The lantern on the jetty: 3 x 3 squares, one missing, to slide home.
ReadFile("minigames/minigame.lua")
MakeMiniGame("SquaresWindow", "squares", 300, {
  TileTexture = "minigames/jetty",
  gridXSize = 3,
  gridYSize = 3,
  xOrigin = 400,
  yOrigin = 310,
})
