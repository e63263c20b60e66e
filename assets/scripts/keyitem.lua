-- The popup for a key item just found, on its card: the scene puts the
-- item's picture in "image", centred on the box "backgroundimage", and its
-- description under it. A click anywhere on it closes it.
MakeDialog({
  Button({ name = "keyItemPanel", x = 220, y = 110, w = 360, h = 380, close = true, default = true,
    Bitmap({ name = "keyItemCard", x = 0, y = 0, image = "backgrounds/card" }),
    Bitmap({ name = "backgroundimage", x = 0, y = 0, w = 360, h = 290 }),
    Bitmap({ name = "image", x = 0, y = 0, w = 1, h = 1 }),
    Text({ name = "description", x = 10, y = 290, w = 340, h = 80, label = "#",
           font = { "fonts/clarendon", 20, Color(255, 244, 214, 255) } }),
  }),
})
