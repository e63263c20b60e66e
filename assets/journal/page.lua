-- One page of the case journal, shared by journal0.lua .. journal5.lua.
-- A page shows its scene's evidence under a seal until the scene is solved
-- ("solved" names it); "Back" and "Next" turn the pages and "Close" (at
-- the top right) puts the journal away. The page a level opens at its end hides the seal and
-- the page buttons itself. The first page lists the key items, in white on
-- a dark panel.
local function PageButton(name, x, label, command)
  local button = { name = name, x = x, y = 530, w = 180, h = 32,
    graphics = { "ui/button_up.png", "ui/button_down.png", "ui/button_roll.png" },
    command = command,
    Text({ name = "label", x = 0, y = 0, w = 180, h = 32, flags = 5, label = label,
           font = { "__DEFAULT", 20, { 0.94, 0.90, 0.78, 1 } } }),
  }
  if command then
    return Button(button)
  end
  return button
end

function JournalPage(n, page)
  local children = {
    name = "journal" .. n, x = 0, y = 0, w = 800, h = 600, solved = page.solved or "",
    Bitmap({ name = "journalPaper", x = 0, y = 0, w = 800, h = 600, image = "journal/page" }),
    Text({ name = "journalTitle", x = 70, y = 60, w = 310, h = 40, label = "journal" .. n .. "Title",
           font = { "fonts/clarendon", 28, Color(70, 40, 16, 255) } }),
    Text({ name = "journalText", x = 70, y = 124, w = 310, h = 400, label = "journal" .. n .. "Text",
           font = { "fonts/clarendon", 20, Color(70, 40, 16, 255) } }),
  }
  if page.evidence then
    table.insert(children, Bitmap({ name = "evidence", x = 490, y = 170, w = 1, h = 1, image = page.evidence }))
    table.insert(children, Bitmap({ name = "evidenceMask", x = 470, y = 150, w = 220, h = 220,
                                    image = "journal/seal" }))
  end
  if page.inventory then
    table.insert(children, Bitmap({ name = "inventoryPanel", x = 420, y = 100, w = 320, h = 420,
                                    image = "journal/panel" }))
    table.insert(children, Inventory({ name = "inventory", x = 440, y = 110, w = 300, h = 400,
      Text({ name = "list", x = 0, y = 0, w = 280, h = 400, label = "",
             font = { "fonts/clarendon", 20, Color(255, 255, 255, 255) } }),
    }))
  end
  if n > 0 then
    table.insert(children, PageButton("prevPage", 60, "journalPrevious", function() PreviousPage() end))
  end
  if n < 5 then
    table.insert(children, PageButton("nextPage", 560, "journalNext", function() NextPage() end))
  end
  -- "Close" at the top of the right page, clear of the spine.
  local close = PageButton("closeJournal", 540, "journalClose")
  close.y = 44
  close.close = true
  close.cancel = true
  table.insert(children, Button(close))
  MakeDialog({ Journal(children) })
end
