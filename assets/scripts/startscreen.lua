-- The start screen: a moonlit mere at night under the game's name, and a
-- menu panel. The scenery is painted by the main loop with FillRect (plain
-- windows draw nothing of their own), reading the places from these
-- descriptions; the title and the menu are widgets that draw themselves.
-- Labels are literal while no string table is loaded.

gStartScreen = {
  sky = { name = "sky", x = 0, y = 0, w = 800, h = 380 },
  moon = { name = "moon", x = 604, y = 140, w = 112, h = 112 },
  mere = { name = "mere", x = 0, y = 380, w = 800, h = 220 },
  menu = { name = "menu", x = 270, y = 392, w = 260, h = 190 },
  wisp = { name = "wisp", x = 0, y = 0, w = 24, h = 24 },
}

local kLabelFont = { "__DEFAULT", 18, { 0.94, 0.85, 0.56, 1 } }
local kButtonFont = { "__DEFAULT", 20, { 0.94, 0.90, 0.78, 1 } }

-- A menu button: three looks, the click and roll-over sounds, and its
-- label on every look.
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
  Window(gStartScreen.sky),
  Window(gStartScreen.moon),
  Window(gStartScreen.mere),
  Window(gStartScreen.menu),
  Window(gStartScreen.wisp),
  Text({
    name = "title",
    x = 100,
    y = 40,
    w = 600,
    h = 90,
    flags = 5,
    label = "gameTitle",
    font = { "__DEFAULT", 72, { 0.94, 0.85, 0.56, 1 } },
  }),
  Text({ name = "namelabel", x = 290, y = 404, w = 62, h = 26, flags = 4, label = "playerNameLabel", font = kLabelFont }),
  TextEdit({
    name = "player",
    x = 352,
    y = 402,
    w = 160,
    h = 28,
    flags = 4,
    length = 16,
    utf8 = true,
    font = { "__DEFAULT", 18, { 1, 1, 1, 1 } },
  }),
  MenuButton("play", "play", 442),
  MenuButton("quit", "quit", 484),
  Text({ name = "volumelabel", x = 290, y = 538, w = 62, h = 26, flags = 4, label = "soundLabel", font = kLabelFont }),
  Slider({
    name = "volume",
    x = 352,
    y = 541,
    w = 160,
    h = 20,
    railtop = "ui/rail_cap.png",
    railmid = "ui/rail_mid.png",
    railbot = "ui/rail_cap.png",
    sliderimage = "ui/thumb.png",
    sliderrollimage = "ui/thumb_roll.png",
    value = 0.8,
  }),
})

local kSkyTop = { 12, 14, 40 }
local kSkyLow = { 36, 70, 88 }
local kMereTop = { 22, 48, 60 }
local kMereLow = { 8, 18, 26 }
local kHalo = { 44, 66, 88 }
local kMoon = { 236, 230, 196 }
local kFarHills = { 24, 40, 52 }
local kNearHills = { 14, 24, 30 }
local kGlint = { 150, 150, 118 }
local kReed = { 10, 16, 14 }
local kFrame = { 138, 110, 62 }
local kPanel = { 18, 30, 38 }
local kSlot = { 40, 62, 70 }
local kWispHalo = { 60, 120, 90 }
local kWispGlow = { 130, 210, 160 }
local kWispCore = { 232, 255, 220 }

local kReeds = { 70, 96, 84, 112, 78, 104, 90, 74, 100, 86 }

-- The script state has no maths library; the little the painter needs is
-- here. Coordinates may be fractional: FillRect truncates them.
local kPi = 3.14159265
local kTwoPi = 2 * kPi

local function Trunc(x)
  return tonumber(string.format("%d", x))
end

local function Sin(x)
  x = x - kTwoPi * Trunc(x / kTwoPi)
  if x > kPi then
    x = x - kTwoPi
  elseif x < -kPi then
    x = x + kTwoPi
  end
  local x2 = x * x
  return x * (1 - x2 / 6 * (1 - x2 / 20 * (1 - x2 / 42 * (1 - x2 / 72))))
end

local function Sqrt(x)
  if x <= 0 then
    return 0
  end
  local g = x
  for i = 1, 24 do
    g = (g + x / g) / 2
  end
  return g
end

local function Fill(left, top, right, bottom, rgb)
  FillRect({ left, top, right, bottom }, Color(rgb[1], rgb[2], rgb[3]))
end

local function Mix(a, b, f)
  return { a[1] + (b[1] - a[1]) * f, a[2] + (b[2] - a[2]) * f, a[3] + (b[3] - a[3]) * f }
end

-- Bands of colour from `top` to `low` down the window.
local function Gradient(w, top, low, bands)
  local step = w.h / bands
  for i = 0, bands - 1 do
    Fill(w.x, w.y + i * step, w.x + w.w, w.y + (i + 1) * step, Mix(top, low, i / (bands - 1)))
  end
end

-- A disc of strips two pixels high; the strips' half widths by radius.
local gDiscs = {}

local function Disc(cx, cy, r, rgb)
  local halves = gDiscs[r]
  if not halves then
    halves = {}
    for dy = -r, r - 1, 2 do
      table.insert(halves, Trunc(Sqrt(r * r - (dy + 1) * (dy + 1))))
    end
    gDiscs[r] = halves
  end
  local dy = -r
  for i = 1, table.getn(halves) do
    Fill(cx - halves[i], cy + dy, cx + halves[i], cy + dy + 2, rgb)
    dy = dy + 2
  end
end

-- A ridge of columns whose tops follow a sum of slow waves.
local function Hills(w, base, height, phase, rgb)
  local bottom = w.y + w.h
  for x = 0, w.w - 1, 16 do
    local top = base - height * (0.5 + 0.3 * Sin((x + phase) / 97) + 0.2 * Sin((x + phase) / 41))
    Fill(x, top, x + 16, bottom, rgb)
  end
end

local function PaintSky(w)
  Gradient(w, kSkyTop, kSkyLow, 24)
  local moon = gStartScreen.moon
  local cx, cy = moon.x + moon.w / 2, moon.y + moon.h / 2
  Disc(cx, cy, 56, kHalo)
  Disc(cx, cy, 44, kMoon)
  Hills(w, 350, 70, 0, kFarHills)
  Hills(w, 372, 40, 300, kNearHills)
end

local function PaintMere(w, t)
  Gradient(w, kMereTop, kMereLow, 12)
  -- The moon's glints on the water shimmer as the ripples move.
  local moon = gStartScreen.moon
  local cx = moon.x + moon.w / 2
  for i = 0, 13 do
    local y = w.y + 8 + i * 12
    local half = Trunc((40 - i * 2) * (0.6 + 0.4 * Sin(t / 300 + i * 1.7)))
    if half > 0 then
      Fill(cx - half, y, cx + half, y + 2, kGlint)
    end
  end
  for i, height in ipairs(kReeds) do
    local x = 13 + i * 11
    Fill(x, w.y + w.h - height, x + 3, w.y + w.h, kReed)
  end
end

local function PaintMenu(w)
  Fill(w.x, w.y, w.x + w.w, w.y + w.h, kFrame)
  Fill(w.x + 3, w.y + 3, w.x + w.w - 3, w.y + w.h - 3, kPanel)
  -- The name edit's field.
  Fill(346, 402, 512, 430, kSlot)
end

-- The wisp wanders over the water; its window goes with it.
local function WispPlace(t)
  local x = 400 + Trunc(250 * Sin(t / 1700))
  local y = 330 + Trunc(36 * Sin(t / 900))
  return x, y
end

local function PaintWisp(w, t)
  local x, y = WispPlace(t)
  local half = w.w / 2
  SetPosition(w.name, x - half, y - half)
  w.x, w.y = x - half, y - half
  Fill(x - half, y - half, x + half, y + half, kWispHalo)
  Fill(x - 7, y - 7, x + 7, y + 7, kWispGlow)
  Fill(x - 3, y - 3, x + 3, y + 3, kWispCore)
end

-- Paints the whole screen as it is `t` ms after it opened.
function PaintStartScreen(t)
  PaintSky(gStartScreen.sky)
  PaintMere(gStartScreen.mere, t)
  PaintMenu(gStartScreen.menu)
  PaintWisp(gStartScreen.wisp, t)
end
