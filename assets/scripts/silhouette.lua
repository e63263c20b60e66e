-- The silhouette of a sought object, in the HUD's corner; the HUD gives it
-- the object's picture.
MakeDialog({
  Silhouette({ name = "Silhouette", x = 20, y = 420, w = 128, h = 128 }),
})
