-- The score table: the local table of the current game mode on the left,
-- and on the right what the player can do with it (send the best score,
-- look at the online tables). The screen's window ("HiscoreWindow") fills
-- the rows and shows the parts of each view; this script only keeps the
-- buttons in step with it (UpdateButtons) and opens the submission dialog.

local kTitleFont = { "fonts/clarendon", 30, Color(255, 244, 214, 255) }
local kHeadFont = { "fonts/clarendon", 20, Color(240, 216, 144, 255) }
local kRowFont = { "__DEFAULT", 20, Color(255, 250, 235, 255) }
local kInfoFont = { "__DEFAULT", 16, Color(230, 226, 210, 255) }
local kButtonFont = { "__DEFAULT", 18, { 0.94, 0.90, 0.78, 1 } }
local kRowTop = 70
local kRowHeight = 30
-- With the local table alone the screen moves the table 130 to the right:
-- from here it stands in the middle, on a backdrop of one panel.
local kLocalOnly = IsEnabled(kHiscoreLocalOnly)

local function ScoreButton(name, label, x, y, command)
  return Button({
    name = name,
    x = x,
    y = y,
    graphics = { "ui/button_up.png", "ui/button_down.png", "ui/button_roll.png" },
    command = command,
    Text({ name = "label", x = 0, y = 0, w = 180, h = 32, flags = 5, label = label, font = kButtonFont }),
  })
end

local function Info(name, label, y, h)
  return Text({ name = name, x = 20, y = y, w = 220, h = h or 60, label = label, font = kInfoFont })
end

local left = {
  name = "leftpanel", x = kLocalOnly and 60 or 40, y = 90, w = 420, h = 440,
  Text({ name = "local", x = 0, y = 10, w = 420, h = 30, label = "hiscoreLocal", font = kHeadFont, flags = kHAlignCenter }),
  Text({ name = "topplayers", x = 0, y = 10, w = 420, h = 30, label = "hiscoreTopPlayers", font = kHeadFont, flags = kHAlignCenter }),
  Text({ name = "global", x = 0, y = 10, w = 420, h = 30, label = "hiscoreGlobal", font = kHeadFont, flags = kHAlignCenter }),
  Text({ name = "category", x = 0, y = 38, w = 420, h = 26, label = "", font = kInfoFont, flags = kHAlignCenter }),
  Text({ name = "server", x = 0, y = 190, w = 420, h = 30, label = "hiscoreContacting", font = kInfoFont, flags = kHAlignCenter }),
  Text({ name = "error", x = 20, y = 170, w = 380, h = 80, label = "", font = kInfoFont, flags = kHAlignCenter }),
  Text({ name = "noscores", x = 20, y = 170, w = 380, h = 60, label = "hiscoreNoScores", font = kInfoFont,
         flags = kHAlignCenter }),
}
for n = 1, 10 do
  local y = kRowTop + (n - 1) * kRowHeight
  table.insert(left, Text({ name = tostring(n), x = 0, y = y, w = 44, h = kRowHeight, label = "", font = kRowFont, flags = kHAlignRight }))
  table.insert(left, Text({ name = "name" .. n, x = 56, y = y, w = 230, h = kRowHeight, label = "", font = kRowFont }))
  table.insert(left, Text({ name = "score" .. n, x = 290, y = y, w = 96, h = kRowHeight, label = "", font = kRowFont, flags = kHAlignRight }))
  table.insert(left, Bitmap({ name = "p1_" .. n, x = 394, y = y + 6, w = 18, h = 18, image = "scores/marker" }))
end
table.insert(left, ScoreButton("scrollup", "hiscoreScrollUp", 20, 380))
table.insert(left, ScoreButton("scrolldown", "hiscoreScrollDown", 220, 380))

-- The right panel of the local view: the offer to send the score.
local right = {
  name = "rightpanel", x = 500, y = 90, w = 260, h = 440,
  Info("info", "hiscoreInfo", 10, 90),
  Text({ name = "eligibleasterisk", x = 0, y = 110, w = 20, h = 30, label = "#*", font = kHeadFont }),
  Info("eligible", "hiscoreEligible", 110, 70),
  ScoreButton("submit", "hiscoreSubmit", 40, 200, function()
    local result = DoModal("scripts/submit.lua")
    if result == "qualified" then
      SubmissionDone(true)
    elseif result == "success" then
      SubmissionDone(false)
    end
  end),
  ScoreButton("view", "hiscoreView", 40, 250),
}

-- The right panel of the online views.
local rightSmall = {
  name = "rightpanelsmall", x = 500, y = 90, w = 260, h = 440,
  Info("congratulations", "hiscoreCongratulations", 10, 60),
  Info("dnq", "hiscoreNotQualified", 10, 60),
  Info("yourrank", "", 80, 40),
  Info("yourrankglobalinfo", "hiscoreRankInfo", 10, 90),
  ScoreButton("categoryleft", "hiscorePrevTable", 40, 150),
  ScoreButton("categoryright", "hiscoreNextTable", 40, 200),
  ScoreButton("viewlocal", "hiscoreViewLocal", 40, 250),
}

-- The buttons that make sense in the present view.
function UpdateButtons()
  local state = GetState()
  local online = not IsEnabled(kHiscoreLocalOnly)
  EnableWindow("submit", online and state == 0 and EligibleScoreAvailable())
  EnableWindow("view", online and state == 0)
  EnableWindow("categoryleft", online and state ~= 0)
  EnableWindow("categoryright", online and state ~= 0)
  EnableWindow("viewlocal", state ~= 0)
  EnableWindow("privacy", online)
  -- The screen fills a row's score only when the row is there.
  EnableWindow("noscores", state == 0 and GetLabel("score1") == "")
end

MakeDialog({
  Bitmap({ name = "hiscoreBackground", x = 0, y = 0, w = 800, h = 600,
           image = kLocalOnly and "scores/background_local" or "scores/background" }),
  HiscoreWindow({ name = "hiscorewindow", x = 0, y = 0, w = 800, h = 600,
    Text({ name = "hiscoreTitle", x = 0, y = 24, w = 800, h = 44, label = "hiscoreTitle", font = kTitleFont, flags = kHAlignCenter }),
    Window(left),
    Window(right),
    Window(rightSmall),
    ScoreButton("privacy", "hiscorePrivacy", 520, 480, function() LaunchPrivacyPolicy() end),
    Button({ name = "hiscoreclose", x = 310, y = 540,
      graphics = { "ui/button_up.png", "ui/button_down.png", "ui/button_roll.png" },
      close = true, cancel = true, default = true,
      Text({ name = "label", x = 0, y = 0, w = 180, h = 32, flags = 5, label = "hiscoreClose", font = kButtonFont }),
    }),
  }),
})
