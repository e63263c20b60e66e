-- The question whether to quit: Enter leaves, Escape stays.
ReadFile("scripts/panelbutton.lua")
MakeDialog({
  Bitmap({ name = "quitPanelBackground", x = 190, y = 190, image = "backgrounds/smallpanel" }),
  Window({ name = "quitPanel", x = 190, y = 190, w = 420, h = 220,
    Text({ name = "quitTitle", x = 0, y = 30, w = 420, h = 40, label = "quitTitle",
           font = { "fonts/clarendon", 28, Color(255, 244, 214, 255) }, flags = kHAlignCenter }),
    PanelButton({ name = "quitYes", x = 20, y = 130, label = "quitYes",
                  close = true, default = true, command = function() ModalReturn("quit") end }),
    PanelButton({ name = "quitNo", x = 220, y = 130, label = "quitNo", close = true, cancel = true }),
  }),
})
