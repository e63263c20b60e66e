#pragma once
// The picture the demo's drawing code fills, and the writer the shell's
// pictures share with the demo's.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

struct TRgba {
    uint8_t r, g, b, a;
};

struct TImage {
    int width = 0;
    int height = 0;
    std::vector<TRgba> pixels;

    TImage(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h), TRgba{0, 0, 0, 0}) {}
    TRgba& At(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

inline uint8_t Mix(int from, int to, double t)
{
    return uint8_t(std::lround(from + (to - from) * t));
}

// An 8-bit RGBA (or, with `grey`, grey from red) PNG; false when it cannot
// be written.
bool WritePng(const std::string& path, const TImage& image, bool grey);

// The game shell's pictures under `root` (which ends in "/"): the fade's
// picture, the map with its scene plaques and done marks, the stand-in
// levels' backdrops and the conversation portraits. The number of files
// that could not be written (each reported on stderr).
int WriteShellPictures(const std::string& root);
