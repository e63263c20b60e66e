-- The popup for an object the player cannot take yet: the scene fills
-- "description" with what the object needs. "Continue" (Enter, or a click
-- anywhere on it) closes it.
ReadFile("scripts/panelbutton.lua")
MakeDialog({
  Bitmap({ name = "requirementBackground", x = 200, y = 230, image = "backgrounds/notepanel" }),
  Button({ name = "requirementPanel", x = 200, y = 230, w = 400, h = 140, close = true, default = true,
    Text({ name = "description", x = 20, y = 16, w = 360, h = 72, label = "#",
           font = { "fonts/clarendon", 22, Color(255, 244, 214, 255) } }),
    PanelButton({ name = "requirementContinue", x = 110, y = 94, label = "popupContinue", close = true }),
  }),
})
