-- The buttons of the panels: the three button looks, the click and
-- roll-over sounds, and the label `t.label` as a centred text on every
-- look, in `font` (the buttons' usual one when nil). The rest of `t` is
-- the Button's own.

local kButtonFont = { "__DEFAULT", 20, { 0.94, 0.90, 0.78, 1 } }

function PanelButton(t, font)
  t.graphics = { "ui/button_up.png", "ui/button_down.png", "ui/button_roll.png" }
  t.sound = "audio/sfx/click.ogg"
  t.rolloversound = "audio/sfx/rollover.ogg"
  table.insert(t, Text({ name = "label", x = 0, y = 0, w = 180, h = 32, flags = 5, label = t.label,
                         font = font or kButtonFont }))
  t.label = nil
  return Button(t)
end
