-- The credits: the roll of "credits.txt" over the credits picture, in a
-- narrow left and right column and a full-width one, with a button back
-- to where they were opened from (Escape and Enter too).

MakeDialog({
  Bitmap({ name = "creditsBackground", x = 0, y = 0, image = "backgrounds/credits" }),
  Text({ name = "creditsTitle", x = 0, y = 24, w = 800, h = 48, label = "creditsTitle", flags = kHAlignCenter,
         font = { "fonts/clarendon", 34, Color(255, 236, 190, 255) } }),
  CreditsWindow({
    name = "creditsRoll",
    x = 90,
    y = 90,
    w = 600,
    h = 420,
    file = "credits.txt",
    font = "fonts/default",
    fontsize = 20,
    columnwidth = 280,
    columngap = 20,
    time = 60000,
    intropause = 1500,
    fontcolor = { 0.96, 0.94, 0.86, 1 },
    headercolor = { 1, 0.82, 0.45, 1 },
  }),
  Button({
    name = "creditsBack",
    x = 310,
    y = 535,
    graphics = { "ui/button_up.png", "ui/button_down.png", "ui/button_roll.png" },
    sound = "audio/sfx/click.ogg",
    rolloversound = "audio/sfx/rollover.ogg",
    close = true,
    cancel = true,
    default = true,
    Text({ name = "label", x = 0, y = 0, w = 180, h = 32, flags = 5, label = "creditsBack",
           font = { "__DEFAULT", 20, { 0.94, 0.90, 0.78, 1 } } }),
  }),
})
