-- AskToQuit: asks whether to quit, and quits only when the player agrees.
-- It waits for the answer, which cannot pass a ReadFile: call it from the
-- window script's running code (the main menu's Quit, the window's close),
-- never while a file is being read.
--
-- While the question is up, asking again does nothing: a second press on
-- the window's close button would otherwise stack a second, identical box
-- that wants its own answer. The mark is a global, so the copies of this
-- file that other scripts read share it, and reading the file again keeps
-- it.

function AskToQuit()
  if gAskingToQuit then
    return
  end
  gAskingToQuit = true
  local answer = DoModal("scripts/quitpanel.lua")
  gAskingToQuit = nil
  if answer == "quit" then
    PostMessage(CreateNamedMessage(kQuitNow, "quit"))
  end
end
