#pragma once
// The game's content is checked before the engine starts: without its
// scripts (a pack that is missing, cut short or garbled) the engine would
// open a black window with no title and no way to tell the player why.

#include <string>

// What is wrong with the content in `assetsFolder` (a disk folder), in
// words for the player; empty when the main script is there, loose or in a
// sound pack, and every pack of the folder is sound.
std::string CheckGameContent(const std::string& assetsFolder);

// Checks the "assets" folder beside the executable. When something is
// wrong, says so in a message box and on standard error and answers false:
// the program must end then, with a failure status.
bool GameContentIsUsable();
