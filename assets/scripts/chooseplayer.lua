-- The players: up to ten, one radio button each, and a field for a new
-- one. "Play" goes on as the chosen player, "Delete" drops the chosen one
-- once the player has agreed, "New player" (or Enter) adds the typed name
-- and goes on as that player; a name it cannot take is refused with the
-- reason.
-- The screen's window ("ChoosePlayerWindow") fills the buttons through
-- UpdatePlayerChoices, and hands it, once, a notice for the player (saved
-- players that could not be read).

local kTitleFont = { "fonts/clarendon", 30, Color(255, 244, 214, 255) }
local kLabelFont = { "__DEFAULT", 18, { 0.94, 0.85, 0.56, 1 } }
local kButtonFont = { "__DEFAULT", 18, { 0.94, 0.90, 0.78, 1 } }
local kNoteFont = { "__DEFAULT", 15, { 0.94, 0.85, 0.56, 1 } }
local kNoticeFont = { "__DEFAULT", 14, { 1, 0.78, 0.62, 1 } }
local kChoices = 10

ReadFile("scripts/panelbutton.lua")
ReadFile("scripts/playertext.lua")

-- Names arrive as values and are shown as typed, never read as markup.
function UpdatePlayerChoices(current, count, names, notice)
  for i = 0, kChoices - 1 do
    local button = "button" .. i
    local name = names[i + 1]
    EnableWindow(button, name ~= nil)
    SetButtonToggleState(button, name ~= nil and i == current)
    SetLabel(button, name and EscapeMarkup(name) or "")
  end
  EnableWindow("choosePlayerOk", count > 0)
  EnableWindow("choosePlayerDelete", count > 0)
  EnableWindow("choosePlayerCreate", count < kChoices)
  if notice then
    SetLabel("playerNotice", EscapeMarkup(notice))
  end
end

local function RefuseName(text)
  SetLabel("newPlayerMessage", text)
  EnableWindow("newPlayerMessage", true)
end

local function CreatePlayer()
  local name = GetLabel("newPlayerName")
  if name == "" then
    RefuseName(GetString("playerNameEmpty"))
  elseif IsNameInUse(name) then
    RefuseName(GetStringWithWords("playerNameInUse", name))
  elseif CreateNewUser(name) then
    CloseWindow()
  else
    RefuseName(GetString("playerNameRefused"))
  end
end

-- Deleting takes all of the player's progress with it: only when agreed.
local function DeletePlayer()
  gDeletePlayerName = GetSelectedPlayerName()
  if DoModal("scripts/deleteplayer.lua") == "delete" then
    DeleteUser(GetCurrentSelectedUser())
    SetPlayerChoices()
    -- A refusal shown before may name the player who has just gone.
    SetLabel("newPlayerMessage", "")
  end
end

local screen = { name = "choosePlayerScreen", x = 170, y = 80, w = 460, h = 440,
  Text({ name = "choosePlayerTitle", x = 0, y = 20, w = 460, h = 40, flags = 5, label = "choosePlayerTitle",
         font = kTitleFont }),
}
-- Two columns of five, filled row by row.
table.insert(screen, BeginGroup())
for i = 0, kChoices - 1 do
  local column = i - 2 * tonumber(string.format("%d", i / 2))
  local row = (i - column) / 2
  table.insert(screen, PanelButton({ name = "button" .. i, x = 40 + 200 * column, y = 72 + 40 * row,
                                     type = kRadio, label = "" }, kButtonFont))
end
table.insert(screen, Text({ name = "newPlayerLabel", x = 40, y = 286, w = 100, h = 28, flags = 4,
                            label = "playerNameLabel", font = kLabelFont }))
table.insert(screen, Bitmap({ name = "newPlayerField", x = 140, y = 285, image = "backgrounds/field" }))
table.insert(screen, TextEdit({ name = "newPlayerName", x = 146, y = 286, w = 172, h = 28, flags = 4, length = 16,
                                utf8 = true, font = { "__DEFAULT", 18, { 1, 1, 1, 1 } } }))
-- Typing stops at 16 letters: the field says so beside it.
table.insert(screen, Text({ name = "newPlayerLimit", x = 330, y = 286, w = 120, h = 28, flags = 4,
                            label = "playerNameLimit", font = kNoteFont }))
table.insert(screen, Text({ name = "newPlayerMessage", x = 20, y = 360, w = 420, h = 24, flags = 5,
                            label = "", font = kNoteFont }))
table.insert(screen, PanelButton({ name = "choosePlayerCreate", x = 140, y = 326, label = "choosePlayerCreate",
                                   default = true, command = CreatePlayer }, kButtonFont))
table.insert(screen, Text({ name = "playerNotice", x = 20, y = 236, w = 420, h = 46, flags = 5, label = "",
                            font = kNoticeFont }))
table.insert(screen, PanelButton({ name = "choosePlayerOk", x = 40, y = 392, label = "choosePlayerOk", close = true,
                                   command = function() SetCurrentUser(GetCurrentSelectedUser()) end }, kButtonFont))
table.insert(screen, PanelButton({ name = "choosePlayerDelete", x = 240, y = 392, label = "choosePlayerDelete",
                                   command = DeletePlayer }, kButtonFont))

MakeDialog({
  Bitmap({ name = "choosePlayerPanel", x = 170, y = 80, image = "backgrounds/panel" }),
  ChoosePlayerWindow(screen),
})
EnableWindow("newPlayerMessage", false)
SetFocus("newPlayerName")
SetPlayerChoices()
