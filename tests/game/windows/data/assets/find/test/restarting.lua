-- The test level, whose own script asks for a restart again and again as
-- it opens.
ReadFile("find/test/test.lua")
for i = 1, 30000 do RestartLevel() end
