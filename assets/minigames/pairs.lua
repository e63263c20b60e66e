-- Sixteen cards, eight pairs of emblems.
ReadFile("minigames/minigame.lua")
MakeMiniGame("PairsWindow", "pairs", 240, {
  CardBack = "pairs/back",
  Card01 = "pairs/card01",
  Card02 = "pairs/card02",
  Card03 = "pairs/card03",
  Card04 = "pairs/card04",
  Card05 = "pairs/card05",
  Card06 = "pairs/card06",
  Card07 = "pairs/card07",
  Card08 = "pairs/card08",
})
