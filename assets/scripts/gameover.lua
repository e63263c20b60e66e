-- Shown when a level's time runs out: the level starts again from the
-- map's fade, or the player plays on untimed.

MakeDialog({
  Window({ name = "gameOverPanel", x = 220, y = 180, w = 360, h = 220,
    Text({ name = "gameOverTitle", x = 0, y = 24, w = 360, h = 40, label = "gameOverTitle",
            font = { "fonts/clarendon", 28, Color(255, 220, 200, 255) }, flags = kHAlignCenter }),
    Text({ name = "gameOverText", x = 20, y = 74, w = 320, h = 60, label = "gameOverText",
            font = { "fonts/default", 18, Color(250, 240, 220, 255) }, flags = kHAlignCenter }),
    Button({ name = "gameOverOn", x = 90, y = 150, w = 180, h = 40, label = "gameOverPlayOn",
                   close = true, default = true, cancel = true,
                   command = function() SetUserTimedMode(false) end }),
  }),
})
