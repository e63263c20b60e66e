-- The cellar: a dim vault of old things. Then the cards (pairs) and the
-- keys and keyholes finish the scene. The vault is dark: the torch from the
-- garden lights a wide circle, without it the player peers by a faint glow.
ReadFile("find/hiddenscene.lua")
MakeHiddenScene("cellar", "cellar", "cellar", "scn3", "minigames/pairs.lua", 240, {
  Torch({ name = "torch", x = 0, y = 0, w = 800, h = 600,
          Texture = "find/cellar/light", NoTexture = "find/cellar/dark" }),
})
