-- The pause screen over a level (Escape). The timer stands still while it
-- shows; Escape or the button goes back to the level.

PauseTimer()
MakeDialog({
  Window({ name = "pausePanel", x = 250, y = 200, w = 300, h = 180,
    Text({ name = "pauseTitle", x = 0, y = 24, w = 300, h = 40, label = "pauseTitle",
            font = { "fonts/clarendon", 28, Color(255, 244, 214, 255) }, flags = kHAlignCenter }),
    Button({ name = "pauseResume", x = 60, y = 110, w = 180, h = 40, label = "pauseResume",
                 close = true, cancel = true, default = true }),
  }),
})
