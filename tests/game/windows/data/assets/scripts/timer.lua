gTimerScripts = (gTimerScripts or 0) + 1
MakeDialog({
  Timer({ name = "Timer", x = 680, y = 8, w = 112, h = 64 }),
  Bitmap({ name = "timerPlate", x = 680, y = 8, w = 112, h = 34 }),
  TestText({ name = "timerTxt", x = 680, y = 8, w = 112, h = 32 }),
  TestText({ name = "mod", x = 680, y = 40, w = 112, h = 28 }),
})
