-- A journal page whose window bears another name.
MakeDialog({ Window({ name = "notes", x = 0, y = 0, w = 800, h = 600 }) })
