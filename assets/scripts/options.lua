-- The options: full screen, sound off, the countdown, and the effects and
-- music volumes.
-- The screen's window ("OptionsWindow") shows the present state and plays
-- the sliders' volumes as they move; "Done" keeps them in the player's
-- profile. Escape and Enter close it too, keeping the volumes.

local kTitleFont = { "fonts/clarendon", 32, Color(255, 244, 214, 255) }
local kLabelFont = { "__DEFAULT", 20, { 0.94, 0.85, 0.56, 1 } }
local kButtonFont = { "__DEFAULT", 20, { 0.94, 0.90, 0.78, 1 } }
local kLooks = { "ui/button_up.png", "ui/button_down.png", "ui/button_roll.png" }

-- A switch shows whether it is on by its box: off, on, and the two lit
-- under the pointer.
local kSwitchLooks = { "ui/toggle_off.png", "ui/toggle_on.png", "ui/toggle_off_roll.png", "ui/toggle_on_roll.png" }

local function Switch(name, label, y, command)
  return Button({
    name = name, x = 140, y = y, type = kToggle, graphics = kSwitchLooks,
    sound = "audio/sfx/click.ogg", rolloversound = "audio/sfx/rollover.ogg", command = command,
    Text({ name = "label", x = 0, y = 0, w = 180, h = 32, flags = 5, label = label, font = kButtonFont }),
  })
end

local function Volume(name, label, y)
  return Window({ name = name .. "Row", x = 40, y = y, w = 380, h = 30,
    Text({ name = name .. "Label", x = 0, y = 0, w = 130, h = 30, flags = 4, label = label, font = kLabelFont }),
    Slider({
      name = name, x = 140, y = 5, w = 220, h = 20,
      railtop = "ui/rail_cap.png", railmid = "ui/rail_mid.png", railbot = "ui/rail_cap.png",
      sliderimage = "ui/thumb.png", sliderrollimage = "ui/thumb_roll.png",
    }),
  })
end

MakeDialog({
  Bitmap({ name = "optionsPanel", x = 170, y = 80, image = "backgrounds/panel" }),
  OptionsWindow({
    name = "optionsScreen", x = 170, y = 80, w = 460, h = 440,
    Text({ name = "optionsTitle", x = 0, y = 24, w = 460, h = 44, flags = 5, label = "optionsTitle", font = kTitleFont }),
    Switch("fullscreen", "optionsFullScreen", 100, function() ToggleFullScreen() end),
    Switch("mutebox", "optionsMute", 150, function() ToggleSoundMute() end),
    Volume("sfxlevelslider", "optionsEffects", 220),
    Volume("musiclevelslider", "optionsMusic", 270),
    Switch("timedmode", "optionsTimed", 310, function() SetUserTimedMode(GetUserTimedMode() == 0) end),
    Button({
      name = "optionsDone", x = 140, y = 360, graphics = kLooks,
      sound = "audio/sfx/click.ogg", rolloversound = "audio/sfx/rollover.ogg",
      close = true, cancel = true, default = true, command = function() SaveVolumes() end,
      Text({ name = "label", x = 0, y = 0, w = 180, h = 32, flags = 5, label = "optionsDone", font = kButtonFont }),
    }),
  }),
})
