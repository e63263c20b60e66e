-- The conversation panel along the bottom of a level: the backdrop, the
-- speaker's portrait, the line spoken, a button for the next line, and
-- at a level's end the score it earned.
-- The dialogue shows them when a conversation starts and removes the
-- backdrop and itself when it ends. The backdrop is a dark plate: the
-- light lines read on it over any scene or game board.

MakeDialog({
  Window({ name = "convBg", x = 40, y = 440, w = 720, h = 150,
    Bitmap({ name = "convPlate", x = 0, y = 0, image = "backgrounds/convband" }),
    Bitmap({ name = "convMugShotImg", x = 12, y = 11, w = 128, h = 128 }),
    Text({ name = "convTxt", x = 156, y = 16, w = 540, h = 90, label = "",
            font = { "fonts/default", 20, Color(250, 240, 220, 255) } }),
    -- A level's closing words show the score it earned here; hidden
    -- otherwise.
    Text({ name = "levelScore", x = 156, y = 112, w = 360, h = 28, flags = 4, label = "",
           font = { "fonts/clarendon", 20, Color(240, 216, 144, 255) } }),
    Button({ name = "convNext", x = 528, y = 110, default = true,
             graphics = { "ui/button_up.png", "ui/button_down.png", "ui/button_roll.png" },
             sound = "audio/sfx/click.ogg",
             command = function() conversationAdvance() end,
      Text({ name = "label", x = 0, y = 0, w = 180, h = 32, flags = 5, label = "conversationNext",
             font = { "__DEFAULT", 20, { 0.94, 0.90, 0.78, 1 } } }),
    }),
  }),
  Dialogue({ name = "Dialogue", x = 0, y = 0, w = 1, h = 1 }),
})
EnableWindow("levelScore", false)
