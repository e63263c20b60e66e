-- The hint counter of a level, along the top edge where the levels hide
-- nothing: "Hints", the count, and a button for each hint left (the
-- counter shows as many as the player has); a button spends a hint on the
-- level. The counter lies on a panel of its own, so it reads on any
-- picture; the panel, made before the counter, lies behind it and keeps
-- the clicks on it from reaching the level. Its mask puts it nowhere for
-- the pointer's moves, so it never holds the pointer: a press on a hint
-- button reaches the button.
local function HintButton(n)
  return Button({ name = "hint" .. n, x = 120 + n * 34, y = 2, w = 30, h = 30,
                  graphics = { "ui/hint.png", "ui/hint_down.png", "ui/hint_over.png" },
                  command = function() ShowHint() end })
end

function HintPanel()
  local looks = { "backgrounds/hintpanel.png", "backgrounds/hintpanel.png", "backgrounds/hintpanel.png" }
  return Button({ name = "hintPanel", x = 4, y = 2, graphics = looks, mask = "backgrounds/panelmask.png" })
end

function HintCounter()
  return Hints({ name = "Hints", x = 10, y = 8, w = 230, h = 36,
    Text({ name = "hintTitle", x = 4, y = 4, w = 70, h = 28, label = "hintTitle",
           font = { "fonts/clarendon", 20, Color(255, 220, 160, 255) } }),
    Text({ name = "numHints", x = 80, y = 4, w = 36, h = 28, label = "#",
           font = { "fonts/clarendon", 20, Color(255, 244, 214, 255) } }),
    HintButton(0), HintButton(1), HintButton(2),
  })
end
