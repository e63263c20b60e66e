#pragma once
// The sliding game's script function "ShuffleBoard", a global of the
// window script bound to the newest sliding-squares window.

class CSliderSquare;

void RegisterShuffleBoard(CSliderSquare* game);
// Sets the global to nil (any sliding window's end removes it, so it
// never outlives its window).
void UnregisterShuffleBoard();
