-- The level's countdown: the "Timer" with the remaining time on its plate
-- and, below it, the last bonus or penalty. Built in the level's modal
-- window; the level starts it. The plate (112 x 34) lies around the
-- digits: their line stands 6 pixels below its top, which puts the
-- figures halfway down it. A mini-game that moves the time elsewhere
-- moves the plate with it.

MakeDialog({
  Timer({ name = "Timer", x = 680, y = 8, w = 112, h = 64 }),
  Bitmap({ name = "timerPlate", x = 680, y = 2, image = "backgrounds/timerplate" }),
  Text({ name = "timerTxt", x = 680, y = 8, w = 112, h = 32, label = "",
          font = { "fonts/clarendon", 24, Color(255, 244, 214, 255) }, flags = kHAlignCenter }),
  Text({ name = "mod", x = 680, y = 40, w = 112, h = 28, label = "",
          font = { "fonts/clarendon", 20, Color(255, 255, 255, 255) }, flags = kHAlignCenter }),
})
