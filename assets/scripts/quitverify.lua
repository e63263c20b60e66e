-- Run when the player closes the window. The screens have no buttons to
-- ask with yet, so closing the window is the answer: the game quits.
PostMessage(CreateNamedMessage(kQuitNow, "quit"))
