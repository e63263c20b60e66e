-- The game's main loop, run as the window script's coroutine. First the
-- start screen, painted as the wisp drifts over the mere, until the player
-- presses Enter or "Play" where the menu stands; then the map of the
-- scenes, from which every level opens through a fade and to which each
-- leads back. The loop then only waits, until the program ends.

kStartScreenFrameMs = 40
kMapScript = "level/level.lua"
kPlayMessage = kUserMessageBase + 1

local function StartRequested(m)
  return m and (m.type == kDefaultAction or (m.type == kPlayMessage and m.name == "play"))
end

return function()
  local screen = PushModal("StartScreen")
  ReadFile("scripts/startscreen.lua")
  if Button then
    MakeDialog({
      Button({ name = "play", x = gStartScreen.menu.x + 40, y = gStartScreen.menu.y + 35,
               w = gStartScreen.menu.w - 80, h = 40, label = GetString("play"),
               font = { "fonts/clarendon", 24, Color(240, 216, 144, 255) },
               command = function() PostMessage(CreateNamedMessage(kPlayMessage, "play")) end }),
    })
  end
  DoFitToChildren()
  local started = GetTimer()
  while true do
    PaintStartScreen(GetTimer() - started)
    UpdateWindow()
    local m = WaitForMessage(kStartScreenFrameMs)
    if m and m.type == kModalClosed and m.name == screen then
      return
    end
    if StartRequested(m) then
      break
    end
  end
  -- The map stands where the levels' fades open theirs: above the start
  -- screen, the one window that stays below every scene.
  PushModal("GameModalWindow")
  ReadFile(kMapScript)
  SetCompletedLevelName(kMapScript)
  while true do
    local m = WaitForMessage()
    if m and m.type == kModalClosed and m.name == screen then
      return
    end
  end
end
