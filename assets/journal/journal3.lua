-- The journal's page on the cellar.
ReadFile("journal/page.lua")
JournalPage(3, { solved = "cellar", evidence = "cellar/amulet" })
