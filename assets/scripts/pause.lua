-- The pause screen over a level (Escape). The timer stands still while it
-- shows; Escape or the button goes back to the level.
local Label = Text or Window
local BackButton = Button or Window

PauseTimer()
MakeDialog({
  Window({ name = "pausePanel", x = 250, y = 200, w = 300, h = 180,
    Label({ name = "pauseTitle", x = 0, y = 24, w = 300, h = 40, label = GetString("pauseTitle"),
            font = { "fonts/clarendon", 28, Color(255, 244, 214, 255) }, flags = kHAlignCenter }),
    BackButton({ name = "pauseResume", x = 60, y = 110, w = 180, h = 40, label = GetString("pauseResume"),
                 close = true, cancel = true, default = true }),
  }),
})
-- Without buttons Escape and Enter arrive as default actions.
if not Button then
  while true do
    local m = WaitForMessage()
    if m and (m.type == kDefaultAction or m.type == kPressAnyKey) then
      CloseWindow()
      return
    end
  end
end
