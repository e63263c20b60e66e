-- One half of a change of scene: the picture that covers it. The game
-- opens this script in a modal window of its own and drives "fadeLogic";
-- the end of the fade closes the modal window by the name given here.
SetWindowName("fadeDialog")
MakeDialog({
  Fade({ name = "fadeLogic", x = 0, y = 0, w = 800, h = 600 }),
})
