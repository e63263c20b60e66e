-- The game's main loop, run as the window script's coroutine. First the
-- start screen, painted as the wisp drifts over the mere, until the player
-- presses Enter or the menu's "Play" ("Quit" asks before it quits); then
-- the map of the scenes, from which every level opens through a fade and to
-- which each leads back. The loop then only waits, until the program ends.

kStartScreenFrameMs = 40
kMapScript = "level/level.lua"

local function StartRequested(m)
  return m and (m.type == kDefaultAction or (m.type == kButtonPress and m.name == "play"))
end

local function QuitRequested(m)
  return m and m.type == kButtonPress and m.name == "quit"
end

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
    if StartRequested(m) then
      break
    end
    if QuitRequested(m) then
      ReadFile("scripts/quitverify.lua")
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
