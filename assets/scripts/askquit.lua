-- AskToQuit: asks whether to quit. "Leave" (Enter) quits, "Stay" (Escape)
-- takes the question away and leaves the player where they were.
--
-- The main loop reads this once, as the game starts and before any level
-- runs: what the question relies on is taken then, so nothing a level does
-- to the globals changes it. It opens its box and returns at once; the
-- box's buttons answer for themselves. So it asks wherever it is called
-- from: the main menu's loop, a button's command, or the close request the
-- game runs beside a level that does not wait.
--
-- The question knows its box by the window it opened: asked again while
-- that box is up (the window's close button pressed twice), the player
-- leaves. When no box can open, the player leaves as well.

local PushModal, DoPopModal, IsModalOpen, DoFitToChildren = PushModal, DoPopModal, IsModalOpen, DoFitToChildren
local SetCommand, PostMessage, CreateNamedMessage = SetCommand, PostMessage, CreateNamedMessage
local ReadFile, pcall, tostring, type = ReadFile, pcall, tostring, type
local kQuitNow, report = kQuitNow, _ReportError

-- The id of the box while it may be up.
local box

local function Leave()
  PostMessage(CreateNamedMessage(kQuitNow, "quit"))
end

local function Stay()
  if box and IsModalOpen(box) then
    DoPopModal(box)
  end
  box = nil
end

function AskToQuit()
  if box and IsModalOpen(box) then
    Leave()
    return
  end
  box = PushModal("scripts/quitpanel.lua")
  if type(box) ~= "string" or box == "" then
    box = nil
    Leave()
    return
  end
  local built, problem = pcall(ReadFile, "scripts/quitpanel.lua")
  if not built then
    report("the question whether to quit could not be shown: " .. tostring(problem))
    Leave()
    return
  end
  DoFitToChildren()
  SetCommand("quitYes", Leave)
  SetCommand("quitNo", Stay)
end
