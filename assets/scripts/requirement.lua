-- The popup for an object the player cannot take yet: the scene fills
-- "description" with what the object needs. A click anywhere on it closes
-- it.
MakeDialog({
  Bitmap({ name = "requirementBackground", x = 200, y = 230, image = "backgrounds/notepanel" }),
  Button({ name = "requirementPanel", x = 200, y = 230, w = 400, h = 140, close = true,
    Text({ name = "description", x = 20, y = 30, w = 360, h = 80, label = "#",
           font = { "fonts/clarendon", 22, Color(255, 244, 214, 255) } }),
  }),
})
