#pragma once
// The demo's drawing helpers; pictures and their PNG writer are the
// build-time tools' shared ones.

#include "imagewriter.h"

#include <cmath>
#include <cstdint>

inline uint8_t Mix(int from, int to, double t)
{
    return uint8_t(std::lround(from + (to - from) * t));
}

// The game shell's pictures under `root` (which ends in "/"): the fade's
// picture, the map with its scene plaques, and the
// conversation portraits. The number of files
// that could not be written (each reported on stderr).
int WriteShellPictures(const std::string& root);

// The score screens' pictures under `root` ("scores/"): the score table's
// backdrop, the submission card and the registered-account seal. The number
// of files that could not be written.
int WriteScorePictures(const std::string& root);

// The front end's pictures under `root`: the main menu's backdrop, the
// framed panels, the key item's card, the countdown's plate and the name
// field. The number of files that could not be written.
int WriteFrontPictures(const std::string& root);
