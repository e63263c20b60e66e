-- The game's main loop, run as the window script's coroutine. The main
-- menu stays at the bottom of the screen for the whole run; on the first
-- start it asks for the player's name first. Every menu button press comes
-- here and is handled by the menu's script, so the screens it opens can
-- wait (only while the menu is on top: the presses of the screens above
-- are theirs); the game itself (the map, and every level from it) opens above the
-- menu through a fade and goes back to it through "QuitToMainMenu", which
-- closes every screen, the menu's too: the menu then opens anew.

-- The question whether to quit (the menu's Quit, a level's pause screen,
-- the window's close button), read once, before any level runs.
ReadFile("scripts/askquit.lua")

return function()
  while true do
    local menu = PushModal("MainMenu")
    local depth = GetWindowDepth()
    ReadFile("scripts/mainmenu.lua")
    DoFitToChildren()
    if GetNumUsers() == 0 then
      DoModal("scripts/chooseplayer.lua")
      RefreshWelcome()
    end
    local closed = false
    while not closed do
      local m = WaitForMessage()
      closed = m and m.type == kModalClosed and m.name == menu
      if m and m.type == kButtonPress and GetWindowDepth() == depth then
        MainMenuPressed(m.name)
      end
    end
  end
end
