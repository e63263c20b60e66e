-- The compass rose, 9 x 9 tiles turned every which way.
ReadFile("minigames/minigame.lua")
MakeMiniGame("GridRotate", "gridrotate", 400, {
  TileTexture = "rotate/rotate01",
})
