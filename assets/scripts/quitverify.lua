-- Run when the player closes the window: asks first, and quits only when
-- the player agrees (scripts/askquit.lua, which the main loop read as the
-- game started).

AskToQuit()
