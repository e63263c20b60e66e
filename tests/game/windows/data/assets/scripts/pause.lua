gPauses = (gPauses or 0) + 1
PauseTimer()
