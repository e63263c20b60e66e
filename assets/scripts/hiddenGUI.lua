-- The hidden-object HUD, built beside the level: the game fills the list
-- of names to find from (25, 125) down; the prints panel slides in from
-- the left when a fingerprint is found. Along the top edge, where the
-- scenes hide nothing, the hint counter (a button for each hint left) and
-- the journal.
ReadFile("scripts/hintcounter.lua")

-- The prints panel: five slots, a pale card each, for the case's five
-- prints. The print found shows on its card: the n-th print, made from the
-- scene's layer "print<n>", in the n-th slot.
local function Print(n)
  return Bitmap({ name = "print" .. n, x = 12 + (n - 1) * 44, y = 9, image = "ui/fingerprint", alpha = true })
end

-- The list lies on a panel of its own, so it reads on any scene, as the
-- hint counter does. The panels lie behind the HUD and keep the clicks on
-- them from reaching the scene: a press beside the names is no wrong click.
-- Their mask puts them nowhere for the pointer's moves, so they never
-- hold it: a press on a name, or on a hint button, reaches it.
local function Panel(name, x, y, image)
  local looks = { image, image, image }
  return Button({ name = name, x = x, y = y, graphics = looks, mask = "backgrounds/panelmask.png" })
end

MakeDialog({
  Panel("listPanel", 10, 117, "backgrounds/listpanel.png"),
  HintPanel(),
  HiddenGUI({ name = "HiddenGUI", x = 0, y = 0, w = 800, h = 600,
    HintCounter(),
    Button({ name = "journalButton", x = 490, y = 2, w = 180, h = 32,
             graphics = { "ui/button_up.png", "ui/button_down.png", "ui/button_roll.png" },
             command = function() DoModal("journal/journal0.lua") end,
      Text({ name = "label", x = 0, y = 0, w = 180, h = 32, flags = 5, label = "journalOpen",
             font = { "__DEFAULT", 20, { 0.94, 0.90, 0.78, 1 } } }),
    }),
    Bitmap({ name = "printsPanel", x = 10, y = 534, image = "backgrounds/printspanel",
      Print(1), Print(2), Print(3), Print(4), Print(5),
    }),
  }),
})
