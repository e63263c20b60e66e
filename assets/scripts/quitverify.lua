-- Run when the player closes the window: asks first, and quits only when
-- the player agrees.
local Label = Text or Window
local ChoiceButton = Button or Window

if not Button then
  -- Nothing to ask with: closing the window is the answer.
  PostMessage(CreateNamedMessage(kQuitNow, "quit"))
  return
end

local answer = DoModal("scripts/quitpanel.lua")
if answer == "quit" then
  PostMessage(CreateNamedMessage(kQuitNow, "quit"))
end
