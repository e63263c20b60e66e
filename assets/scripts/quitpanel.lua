-- The question whether to quit: Enter leaves, Escape stays. The question
-- (scripts/askquit.lua) gives the two buttons their commands.
ReadFile("scripts/panelbutton.lua")
MakeDialog({
  Bitmap({ name = "quitPanelBackground", x = 190, y = 190, image = "backgrounds/smallpanel" }),
  Window({ name = "quitPanel", x = 190, y = 190, w = 420, h = 220,
    Text({ name = "quitTitle", x = 0, y = 30, w = 420, h = 40, label = "quitTitle",
           font = { "fonts/clarendon", 28, Color(255, 244, 214, 255) }, flags = kHAlignCenter }),
    PanelButton({ name = "quitYes", x = 20, y = 130, label = "quitYes", default = true }),
    PanelButton({ name = "quitNo", x = 220, y = 130, label = "quitNo", cancel = true }),
  }),
})
