-- Shown when a level's time runs out: the level starts again from the
-- map's fade, or the player plays on untimed.
local Label = Text or Window
local ChoiceButton = Button or Window

MakeDialog({
  Window({ name = "gameOverPanel", x = 220, y = 180, w = 360, h = 220,
    Label({ name = "gameOverTitle", x = 0, y = 24, w = 360, h = 40, label = GetString("gameOverTitle"),
            font = { "fonts/clarendon", 28, Color(255, 220, 200, 255) }, flags = kHAlignCenter }),
    Label({ name = "gameOverText", x = 20, y = 74, w = 320, h = 60, label = GetString("gameOverText"),
            font = { "fonts/default", 18, Color(250, 240, 220, 255) }, flags = kHAlignCenter }),
    ChoiceButton({ name = "gameOverOn", x = 90, y = 150, w = 180, h = 40, label = GetString("gameOverPlayOn"),
                   close = true, default = true, cancel = true,
                   command = function() SetUserTimedMode(false) end }),
  }),
})
if not Button then
  while true do
    local m = WaitForMessage()
    if m and (m.type == kDefaultAction or m.type == kPressAnyKey) then
      SetUserTimedMode(false)
      CloseWindow()
      return
    end
  end
end
