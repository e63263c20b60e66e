-- Run when the player closes the window: asks first, and quits only when
-- the player agrees.

local answer = DoModal("scripts/quitpanel.lua")
if answer == "quit" then
  PostMessage(CreateNamedMessage(kQuitNow, "quit"))
end
