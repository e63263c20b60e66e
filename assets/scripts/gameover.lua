-- Shown when a level's time runs out: the level starts again, timed, from
-- its fade, or the player plays on untimed (the options switch the
-- countdown on again).

ReadFile("scripts/panelbutton.lua")
MakeDialog({
  Bitmap({ name = "gameOverPanelBackground", x = 190, y = 190, image = "backgrounds/smallpanel" }),
  Window({ name = "gameOverPanel", x = 190, y = 190, w = 420, h = 220,
    Text({ name = "gameOverTitle", x = 0, y = 20, w = 420, h = 40, label = "gameOverTitle",
           font = { "fonts/clarendon", 28, Color(255, 220, 200, 255) }, flags = kHAlignCenter }),
    Text({ name = "gameOverText", x = 30, y = 66, w = 360, h = 60, label = "gameOverText",
           font = { "fonts/default", 18, Color(250, 240, 220, 255) }, flags = kHAlignCenter }),
    PanelButton({ name = "gameOverRetry", x = 20, y = 150, label = "gameOverRetry", default = true,
                  command = function() RestartLevel() end }),
    PanelButton({ name = "gameOverOn", x = 220, y = 150, label = "gameOverPlayOn",
                  close = true, cancel = true,
                  command = function() SetUserTimedMode(false) end }),
  }),
})
