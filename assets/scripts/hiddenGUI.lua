-- The hidden-object HUD, built beside the level: the game fills the list
-- of names to find from (25, 125) down; the prints panel slides in from
-- the left when a fingerprint is found.
local function Print(n, x)
  return Text({ name = "print" .. n, x = x, y = 8, w = 40, h = 24, label = "#" .. n,
                font = { "fonts/clarendon", 18, Color(255, 220, 160, 255) } })
end

MakeDialog({
  HiddenGUI({ name = "HiddenGUI", x = 0, y = 0, w = 800, h = 600,
    Window({ name = "printsPanel", x = 20, y = 540, w = 230, h = 40,
      Print(1, 10), Print(2, 52), Print(3, 94), Print(4, 136), Print(5, 178),
    }),
  }),
})
