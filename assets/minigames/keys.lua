-- The vault door: four keys on the shelf, four keyholes in the door. The
-- keys are the layers of keys.psd; the keyholes are pictures beside the
-- game, named after the keys they take.
ReadFile("minigames/minigame.lua")
MakeMiniGame("MemoryGame", "keys", 240, {
  PSDFile = "minigames/keys/keys.psd",
  scene = "keys",
  unlockAnim = "memory/keys/unlock",
}, {
  Bitmap({ name = "backgroundimage", x = 0, y = 0, w = 800, h = 600 }),
  Bitmap({ name = "keyhole1", x = 270, y = 170, w = 60, h = 90, image = "memory/keys/keyhole1" }),
  Bitmap({ name = "keyhole2", x = 355, y = 170, w = 60, h = 90, image = "memory/keys/keyhole2" }),
  Bitmap({ name = "keyhole3", x = 440, y = 170, w = 60, h = 90, image = "memory/keys/keyhole3" }),
  Bitmap({ name = "keyhole4", x = 525, y = 170, w = 60, h = 90, image = "memory/keys/keyhole4" }),
})
