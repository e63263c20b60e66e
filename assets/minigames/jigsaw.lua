-- The mere at dusk in twelve pieces, piled beside the frame they belong in.
-- The pieces are the layers of jigsaw.psd, drawn by the scene generator.
ReadFile("minigames/minigame.lua")
MakeMiniGame("Jigsaw", "jigsaw", 300, {
  PSDFile = "minigames/jigsaw/jigsaw.psd",
  scene = "jigsaw",
  stackOriginX = 170,
  stackOriginY = 350,
})
