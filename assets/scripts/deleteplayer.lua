-- Whether to delete the player named in gDeletePlayerName, with all their
-- progress: "Delete" answers "delete"; "Keep" (or Escape) keeps them.
ReadFile("scripts/panelbutton.lua")
ReadFile("scripts/playertext.lua")
MakeDialog({
  Bitmap({ name = "deletePlayerBackground", x = 190, y = 190, image = "backgrounds/smallpanel" }),
  Window({ name = "deletePlayerPanel", x = 190, y = 190, w = 420, h = 220,
    Text({ name = "deletePlayerQuestion", x = 20, y = 24, w = 380, h = 90, flags = kHAlignCenter,
           label = "",
           font = { "fonts/clarendon", 24, Color(255, 244, 214, 255) } }),
    PanelButton({ name = "deletePlayerYes", x = 20, y = 150, label = "deletePlayerYes",
                  close = true, command = function() ModalReturn("delete") end }),
    PanelButton({ name = "deletePlayerNo", x = 220, y = 150, label = "deletePlayerNo",
                  close = true, cancel = true, default = true }),
  }),
})
SetLabel("deletePlayerQuestion", GetStringWithWords("deletePlayerQuestion", gDeletePlayerName))
