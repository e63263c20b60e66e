-- Said when a screen could not be opened because its script is missing or
-- damaged (the log names the script and what is wrong with it). The
-- screen under it goes on.

ReadFile("scripts/panelbutton.lua")
MakeDialog({
  Bitmap({ name = "screenFailedPanelBackground", x = 190, y = 190, image = "backgrounds/smallpanel" }),
  Window({ name = "screenFailedPanel", x = 190, y = 190, w = 420, h = 220,
    Text({ name = "screenFailedTitle", x = 0, y = 20, w = 420, h = 40, label = "screenFailedTitle",
           font = { "fonts/clarendon", 28, Color(255, 220, 200, 255) }, flags = kHAlignCenter }),
    Text({ name = "screenFailedText", x = 30, y = 66, w = 360, h = 60, label = "screenFailedText",
           font = { "fonts/default", 18, Color(250, 240, 220, 255) }, flags = kHAlignCenter }),
    PanelButton({ name = "screenFailedOk", x = 120, y = 150, label = "screenFailedOk",
                  close = true, default = true, cancel = true }),
  }),
})
