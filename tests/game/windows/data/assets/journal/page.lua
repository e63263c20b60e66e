-- A journal page with its journal window.
MakeDialog({ Window({ name = "page", x = 0, y = 0, w = 800, h = 600 }) })
