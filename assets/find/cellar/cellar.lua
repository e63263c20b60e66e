-- The cellar: a dim vault of old things.
-- The picture and its objects are the layers of cellar.psd, drawn by the
-- scene generator; the layers named "scn3-..." belong to this scene.
MakeDialog({
  Window({ name = "levelArea", x = 0, y = 0, w = 800, h = 600,
    Bitmap({ name = "backgroundimage", x = 0, y = 0, w = 800, h = 600 }),
    HiddenObjectGame({
      name = "cellar", x = 0, y = 0, w = 800, h = 600,
      PSDFile = "find/cellar/cellar.psd",
      scene = "scn3",
      solved = "cellar",
      journal = "journal/journal3.lua",
      NextLevelScript = "level/level.lua",
      Time = 240,
      -- The vault is dark: the torch from the garden lights a wide circle,
      -- without it the player peers by a faint glow.
      Torch({ name = "torch", x = 0, y = 0, w = 800, h = 600,
              Texture = "find/cellar/light", NoTexture = "find/cellar/dark" }),
    }),
  }),
})
