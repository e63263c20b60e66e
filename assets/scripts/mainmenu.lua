-- The title screen over the night mere: the welcome line, the way into the
-- game (a new game, or going on with one), and the options, players,
-- credits, scores and quit. The screen's window ("MainMenu") plays the
-- music and answers SetWelcomeName and StartGame; the main loop hands every
-- button press here (MainMenuPressed).

kMapScript = "level/level.lua"

local kButtonFont = { "__DEFAULT", 20, { 0.94, 0.90, 0.78, 1 } }

-- A menu button: three looks, the click and roll-over sounds, and its
-- label on every look. No command: the press reaches the main loop.
local function MenuButton(name, label, y)
  return Button({
    name = name,
    x = 310,
    y = y,
    graphics = { "ui/button_up.png", "ui/button_down.png", "ui/button_roll.png" },
    sound = "audio/sfx/click.ogg",
    rolloversound = "audio/sfx/rollover.ogg",
    Text({ name = "label", x = 0, y = 0, w = 180, h = 32, flags = 5, label = label, font = kButtonFont }),
  })
end

MakeDialog({
  Bitmap({ name = "mainMenuBackground", x = 0, y = 0, w = 800, h = 600, image = "backgrounds/mainmenu" }),
  MainMenu({
    name = "mainMenu",
    x = 0,
    y = 0,
    w = 800,
    h = 600,
    Text({ name = "title", x = 100, y = 40, w = 600, h = 90, flags = 5, label = "gameTitle",
           font = { "fonts/clarendon", 72, Color(240, 217, 143, 255) } }),
    Text({ name = "welcome", x = 100, y = 140, w = 600, h = 40, flags = 5, label = "",
           font = { "fonts/clarendon", 26, Color(255, 244, 214, 255) } }),
    MenuButton("newGame", "menuNewGame", 200),
    MenuButton("continue", "menuContinue", 200),
    MenuButton("options", "menuOptions", 244),
    MenuButton("changeplayer", "menuPlayers", 288),
    MenuButton("credits", "menuCredits", 332),
    MenuButton("hiscore", "menuScores", 376),
    MenuButton("quit", "quit", 420),
  }),
})

-- The welcome line and the buttons for the player there is now. The
-- menu's window hides the welcome line and the player button while there
-- is no player; once there is one, they show again.
function RefreshWelcome()
  SetWelcomeName()
  if GetNumUsers() > 0 then
    EnableWindow("welcome", true)
    EnableWindow("changeplayer", true)
  end
end

-- Asks for a player when there is none yet (the first start, or after the
-- last one was deleted); false when the player screen closed without one.
local function EnsurePlayer()
  if GetNumUsers() == 0 then
    DoModal("scripts/chooseplayer.lua")
    RefreshWelcome()
  end
  return GetNumUsers() > 0
end

-- A screen that could not be opened (its script missing or damaged) has
-- been logged and closed by the window script; the player is told here,
-- and the menu goes on.
function OnScreenFailed(file)
  DoModal("scripts/screenfailed.lua")
end

-- What a press of the menu's button `name` does; run by the main loop,
-- so the screens it opens can wait.
function MainMenuPressed(name)
  if name == "newGame" or name == "continue" then
    if EnsurePlayer() then
      StartGame(kMapScript)
    end
  elseif name == "options" then
    DoModal("scripts/options.lua")
  elseif name == "changeplayer" then
    DoModal("scripts/chooseplayer.lua")
    RefreshWelcome()
  elseif name == "credits" then
    DoModal("scripts/credits.lua")
  elseif name == "hiscore" then
    DoModal("scripts/hiscore.lua")
  elseif name == "quit" then
    AskToQuit()
  end
end

RefreshWelcome()
