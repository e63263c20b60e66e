-- The pause screen over a level (Escape). The timer stands still while it
-- shows; Escape or the first button goes back to the level, the others
-- leave for the main menu or ask whether to quit.

ReadFile("scripts/panelbutton.lua")
PauseTimer()
MakeDialog({
  Bitmap({ name = "pausePanelBackground", x = 190, y = 190, image = "backgrounds/smallpanel" }),
  Window({ name = "pausePanel", x = 190, y = 190, w = 420, h = 220,
    Text({ name = "pauseTitle", x = 0, y = 30, w = 420, h = 40, label = "pauseTitle",
           font = { "fonts/clarendon", 28, Color(255, 244, 214, 255) }, flags = kHAlignCenter }),
    PanelButton({ name = "pauseResume", x = 120, y = 84, label = "pauseResume",
                  close = true, cancel = true, default = true }),
    PanelButton({ name = "pauseMainMenu", x = 120, y = 124, label = "pauseMainMenu",
                  command = function() QuitToMainMenu() end }),
    PanelButton({ name = "pauseQuit", x = 120, y = 164, label = "quit",
                  command = function() AskToQuit() end }),
  }),
})
