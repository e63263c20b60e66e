-- The question of "scripts/quitverify.lua".
MakeDialog({
  Window({ name = "quitPanel", x = 230, y = 200, w = 340, h = 180,
    Text({ name = "quitTitle", x = 0, y = 24, w = 340, h = 40, label = GetString("quitTitle"),
           font = { "fonts/clarendon", 24, Color(255, 244, 214, 255) }, flags = kHAlignCenter }),
    Button({ name = "quitYes", x = 30, y = 110, w = 130, h = 40, label = GetString("quitYes"),
             close = true, command = function() ModalReturn("quit") end }),
    Button({ name = "quitNo", x = 180, y = 110, w = 130, h = 40, label = GetString("quitNo"),
             close = true, cancel = true, default = true }),
  }),
})
