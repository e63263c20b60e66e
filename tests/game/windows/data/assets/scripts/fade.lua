SetWindowName("fadeDialog")
MakeDialog({ Fade({ name = "fadeLogic", x = 0, y = 0, w = 800, h = 600 }) })
