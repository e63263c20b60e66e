-- The journal's page on the office.
ReadFile("journal/page.lua")
JournalPage(4, { solved = "office" })
