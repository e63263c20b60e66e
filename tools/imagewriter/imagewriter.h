#pragma once
// Pictures as the build-time tools draw them, and their PNG output.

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
    const TRgba& At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Writes 8-bit RGBA, or with `grey` one grey channel taken from red; false
// when the file cannot be written.
bool WritePng(const std::string& path, const TImage& image, bool grey);
