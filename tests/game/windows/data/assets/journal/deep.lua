-- A journal page with its journal window, over windows nested as deep as
-- the page alone may hold them: with the screens below it, too deep.
MakeDialog({ Window({ name = "deep", x = 0, y = 0, w = 800, h = 600 }) })
for i = 1, 5000 do
  GenericCreate({ typename = "Window", name = "nested", x = 0, y = 0, w = 10, h = 10 })
end
