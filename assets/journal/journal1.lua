-- The journal's page on the study.
ReadFile("journal/page.lua")
JournalPage(1, { solved = "study", evidence = "study/amulet" })
