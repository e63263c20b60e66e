-- The game's main loop, run as the window script's coroutine: it opens the
-- start screen, built from window descriptions, and keeps it painted (the
-- will-o'-the-wisp drifts over the mere) until the screen closes.

kStartScreenFrameMs = 40

return function()
  local screen = PushModal("StartScreen")
  ReadFile("scripts/startscreen.lua")
  DoFitToChildren()
  local started = GetTimer()
  while true do
    PaintStartScreen(GetTimer() - started)
    UpdateWindow()
    local m = WaitForMessage(kStartScreenFrameMs)
    if m and m.type == kModalClosed and m.name == screen then
      return
    end
  end
end
