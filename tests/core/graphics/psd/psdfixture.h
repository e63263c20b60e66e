#pragma once
// Writes small PSD files byte by byte (8-bit RGB, raw or run-length
// channels), so the reader's tests know every byte of what they read and
// can make files the image library would never write: truncated ones,
// oversized ones, layers past the canvas.

#include <cstdint>
#include <string>
#include <vector>

struct TPsdFixtureLayer {
    std::string name;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    // width × height × 4 bytes, R G B A.
    std::vector<uint8_t> rgba;
};

struct TPsdFixture {
    int width = 0;
    int height = 0;
    // width × height × 4 bytes of the merged composite. Empty: the
    // composite is written run-length encoded in one colour, which keeps
    // files with huge canvases small.
    std::vector<uint8_t> composite;
    uint8_t fill[4] = {90, 120, 200, 255};
    std::vector<TPsdFixtureLayer> layers;

    std::vector<uint8_t> Bytes() const;
};

// width × height × 4 bytes whose values follow from the seed.
std::vector<uint8_t> PatternPixels(int width, int height, unsigned seed);

// Writes `bytes` to `path`; false when it cannot.
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
