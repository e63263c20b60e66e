-- Run when the player closes the window: asks first, and quits only when
-- the player agrees.

ReadFile("scripts/askquit.lua")
AskToQuit()
