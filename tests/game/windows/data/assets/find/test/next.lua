gNext = (gNext or 0) + 1
