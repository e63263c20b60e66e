-- The submission dialog over the score table: a display name for an
-- anonymous score, or a server account with its password (remembered on
-- request). The dialog's window ("SubmitWindow") sends and polls; this
-- script lays it out and switches between editing and waiting. It ends
-- with gReturnValue 'qualified' or 'success' when the server took it.
--
-- The setup values arrive as a table; the remembered password goes
-- straight into its edit and never passes through here.

local kTitleFont = { "fonts/clarendon", 24, Color(255, 244, 214, 255) }
local kLabelFont = { "__DEFAULT", 17, Color(240, 216, 144, 255) }
local kEditFont = { "__DEFAULT", 18, { 1, 1, 1, 1 } }
local kInfoFont = { "__DEFAULT", 16, Color(230, 226, 210, 255) }
local kButtonFont = { "__DEFAULT", 18, { 0.94, 0.90, 0.78, 1 } }
-- Without an unsent score only the medals go.
local kMedalsMode = not (EligibleScoreAvailable and EligibleScoreAvailable())

local setup = GetLuaServerSubmitSetupVars(kMedalsMode)

-- A field's box, behind its edit.
local function Field(y)
  return Bitmap({ x = 166, y = y - 2, w = 208, h = 32, image = "scores/field" })
end

local function Edit(name, y, text, password)
  return TextEdit({ name = name, x = 170, y = y, w = 200, h = 28, flags = kVAlignCenter, length = 24,
    label = text, password = password, font = kEditFont })
end

local function Label(label, y)
  return Text({ name = label, x = 20, y = y, w = 150, h = 28, flags = kVAlignCenter, label = label, font = kLabelFont })
end

local function DialogButton(t)
  t.graphics = { "ui/button_up.png", "ui/button_down.png", "ui/button_roll.png" }
  table.insert(t, Text({ name = "label", x = 0, y = 0, w = 180, h = 32, flags = 5, label = t.label, font = kButtonFont }))
  t.label = nil
  return Button(t)
end

local function Submit()
  SubmitToServer(GetLabel("nameedit"), GetLabel("accountedit"), GetLabel("passedit"),
    GetButtonToggleState("remember"), kMedalsMode)
end

-- The parts of the editing state; waiting hides them behind the progress
-- text, and an error shows its own button to go back.
local kEditing = { "nameedit", "accountedit", "passedit", "remember", "submitNameLabel", "submitAccountLabel",
  "submitPasswordLabel", "submitAnonInfo", "submitcancel" }

function SwitchModes(waiting)
  for _, name in ipairs(kEditing) do
    EnableWindow(name, not waiting)
  end
  local typed = GetLabel("nameedit") ~= "" or GetLabel("accountedit") ~= ""
  EnableWindow("submittoserver", not waiting and typed)
  -- Where "Send" comes once a name is typed, the player reads so; the
  -- button covers the note when it shows.
  EnableWindow("submitneedname", not waiting)
  EnableWindow("submitconnect", waiting)
  EnableWindow("submiterror", false)
  EnableWindow("submiterrorok", false)
end

MakeDialog({
  Bitmap({ name = "submitBackground", x = 180, y = 110, w = 440, h = 380, image = "scores/submitpanel" }),
  SubmitWindow({ name = "submitwindow", x = 180, y = 110, w = 440, h = 380,
    Text({ name = "submitTitle", x = 0, y = 16, w = 440, h = 36, label = "submitTitle", font = kTitleFont, flags = kHAlignCenter }),
    Label("submitNameLabel", 70),
    Field(70),
    Edit("nameedit", 70, setup.name, false),
    Text({ name = "submitAnonInfo", x = 20, y = 104, w = 400, h = 26, label = "submitAnonInfo", font = kInfoFont }),
    Label("submitAccountLabel", 140),
    Field(140),
    Edit("accountedit", 140, setup.account, false),
    Label("submitPasswordLabel", 176),
    Field(176),
    Edit("passedit", 176, "", true),
    DialogButton({ name = "remember", x = 130, y = 216, type = kToggle, label = "submitRemember" }),
    Text({ name = "submitneedname", x = 30, y = 300, w = 180, h = 32, flags = 5, label = "submitNeedName",
           font = kInfoFont }),
    DialogButton({ name = "submittoserver", x = 30, y = 300, label = "submitSend", command = Submit }),
    DialogButton({ name = "submitcancel", x = 230, y = 300, label = "submitCancel", close = true, cancel = true }),
    Text({ name = "submitconnect", x = 20, y = 150, w = 400, h = 40, label = "submitConnecting", font = kInfoFont, flags = kHAlignCenter }),
    Text({ name = "submiterror", x = 20, y = 120, w = 400, h = 100, label = "", font = kInfoFont, flags = kHAlignCenter }),
    DialogButton({ name = "submiterrorok", x = 130, y = 300, label = "submitErrorOk", command = function() SwitchModes(false) end }),
  }),
})

SetButtonToggleState("remember", setup.remember)
SwitchModes(false)
