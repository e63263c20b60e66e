-- The journal's page on the pub.
ReadFile("journal/page.lua")
JournalPage(5, { solved = "pub" })
