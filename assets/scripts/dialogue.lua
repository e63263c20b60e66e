-- The conversation panel along the bottom of a level: the backdrop, the
-- speaker's portrait, the line spoken, and a button for the next line.
-- The dialogue shows them when a conversation starts and removes the
-- backdrop and itself when it ends.
local Label = Text or Window
local Picture = Bitmap or Window
local NextButton = Button or Window

MakeDialog({
  Window({ name = "convBg", x = 40, y = 440, w = 720, h = 150,
    Picture({ name = "convMugShotImg", x = 12, y = 11, w = 128, h = 128 }),
    Label({ name = "convTxt", x = 156, y = 16, w = 540, h = 90, label = "",
            font = { "fonts/default", 20, Color(250, 240, 220, 255) } }),
    NextButton({ name = "convNext", x = 560, y = 108, w = 140, h = 32,
                 label = GetString("conversationNext"), default = true,
                 command = function() conversationAdvance() end }),
  }),
  Dialogue({ name = "Dialogue", x = 0, y = 0, w = 1, h = 1 }),
})
