-- Texts of the string table that carry a player's (or a server's) words.
-- GetString reads an argument that begins with "%" as a label, so a player
-- called "%Ada" would turn the whole text into "#####": the words go in
-- after the lookup instead, in place of a slot the lookup leaves, and
-- escaped, so "<b>" shows as typed and never as markup.

local kSlot = "\1"

-- The text of `label` with `words` wherever it has "%1%".
function GetStringWithWords(label, words)
  local template = GetString(label, kSlot)
  local shown = EscapeMarkup(words or "")
  local text = ""
  local from = 1
  while true do
    local at = string.find(template, kSlot, from, true)
    if not at then
      break
    end
    text = text .. string.sub(template, from, at - 1) .. shown
    from = at + 1
  end
  return text .. string.sub(template, from)
end
