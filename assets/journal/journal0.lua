-- The journal's first page: the case so far and the key items collected.
ReadFile("journal/page.lua")
JournalPage(0, { inventory = true })
