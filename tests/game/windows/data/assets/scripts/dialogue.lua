gDialogueScripts = (gDialogueScripts or 0) + 1
MakeDialog({
  Window({ name = "convBg", x = 40, y = 440, w = 720, h = 150,
    TestImage({ name = "convMugShotImg", x = 12, y = 11, w = 128, h = 128 }),
    TestText({ name = "convTxt", x = 156, y = 16, w = 540, h = 90 }),
    TestText({ name = "levelScore", x = 156, y = 110, w = 360, h = 30 }),
  }),
  Dialogue({ name = "Dialogue", x = 0, y = 0, w = 1, h = 1 }),
})
