-- AskToQuit: asks whether to quit, and quits only when the player agrees.
-- It waits for the answer, which cannot pass a ReadFile: call it from the
-- window script's running code (the main menu's Quit, the window's close),
-- never while a file is being read.
--
-- While the question is up, asking again does nothing: a second press on
-- the window's close button would otherwise stack a second, identical box
-- that wants its own answer. Whether it is up is asked of the windows
-- themselves: a mark of the script's own would outlive a box whose asker
-- failed, and any script could set it.

function AskToQuit()
  if IsModalOpen("scripts/quitpanel.lua") then
    return
  end
  local answer = DoModal("scripts/quitpanel.lua")
  if answer == "quit" then
    PostMessage(CreateNamedMessage(kQuitNow, "quit"))
  end
end
