-- The popup for a key item just found, on its card: the scene puts the
-- item's picture in "image", centred on the box "backgroundimage", and its
-- description under it. "Continue" (Enter, or a click anywhere on the card)
-- closes it. The card stands above the band at the bottom, where the
-- closing words of the scene are spoken.
ReadFile("scripts/panelbutton.lua")
MakeDialog({
  Button({ name = "keyItemPanel", x = 220, y = 40, w = 360, h = 380, close = true, default = true,
    Bitmap({ name = "keyItemCard", x = 0, y = 0, image = "backgrounds/card" }),
    Bitmap({ name = "backgroundimage", x = 0, y = 0, w = 360, h = 230 }),
    Bitmap({ name = "image", x = 0, y = 0, w = 1, h = 1 }),
    Text({ name = "description", x = 10, y = 230, w = 340, h = 80, label = "#",
           font = { "fonts/clarendon", 20, Color(255, 244, 214, 255) } }),
    PanelButton({ name = "keyItemContinue", x = 90, y = 320, label = "popupContinue", close = true }),
  }),
})
