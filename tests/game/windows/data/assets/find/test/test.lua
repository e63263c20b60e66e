-- A level with every key the game window reads; gLevel overrides them.
local d = { name = "test", x = 0, y = 0, w = 800, h = 600, solved = "", conversation = "lvl-intro",
            NextLevelScript = "find/test/next.lua", Time = 90, music = "audio/none.ogg" }
for k, v in pairs(gLevel or {}) do d[k] = v end
MakeDialog({ Window({ name = "levelArea", x = 0, y = 0, w = 800, h = 600,
  TestLevel(d),
  Window({ name = "title", x = 0, y = 0, w = 10, h = 10 }),
  Window({ name = "notime", x = 0, y = 20, w = 10, h = 10 }) }) })
gTestOpened = (gTestOpened or 0) + 1
