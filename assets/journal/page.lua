-- One page of the case journal, shared by journal0.lua .. journal5.lua.
-- A page shows its scene's evidence under a seal until the scene is solved
-- ("solved" names it); the arrows turn the pages and the last button puts
-- the journal away. The page a level opens at its end hides the seal and
-- the arrows itself.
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
    table.insert(children, Inventory({ name = "inventory", x = 430, y = 110, w = 300, h = 420,
      Text({ name = "list", x = 0, y = 0, w = 300, h = 420, label = "",
             font = { "fonts/clarendon", 20, Color(255, 255, 255, 255) } }),
    }))
  end
  if n > 0 then
    table.insert(children, Button({ name = "prevPage", x = 60, y = 530, w = 120, h = 34, label = "journalPrevious",
                                    command = function() PreviousPage() end }))
  end
  if n < 5 then
    table.insert(children, Button({ name = "nextPage", x = 620, y = 530, w = 120, h = 34, label = "journalNext",
                                    command = function() NextPage() end }))
  end
  table.insert(children, Button({ name = "closeJournal", x = 340, y = 530, w = 120, h = 34, label = "journalClose",
                                  close = true, cancel = true }))
  MakeDialog({ Journal(children) })
end
