-- The journal's page on the garden.
ReadFile("journal/page.lua")
JournalPage(2, { solved = "garden", evidence = "garden/torch" })
