-- AskToQuit: asks whether to quit, and quits only when the player agrees.
-- It waits for the answer, which cannot pass a ReadFile: call it from the
-- window script's running code (the main menu's Quit, the window's close),
-- never while a file is being read.

function AskToQuit()
  if DoModal("scripts/quitpanel.lua") == "quit" then
    PostMessage(CreateNamedMessage(kQuitNow, "quit"))
  end
end
