gGameOvers = (gGameOvers or 0) + 1
