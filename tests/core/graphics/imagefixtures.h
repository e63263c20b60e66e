#pragma once
// Tiny image files made in memory for the decoder and texture tests, and a
// way to expose them under a virtual name.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace hmtest {

using TBytes = std::vector<uint8_t>;

struct TPngSpec {
    TPngSpec(int w, int h, int type, int depth, TBytes rows, TBytes colours = {}, TBytes trns = {},
             double g = 0, bool interlace = false)
        : width(w), height(h), colorType(type), bitDepth(depth), samples(std::move(rows)),
          palette(std::move(colours)), transparency(std::move(trns)), gamma(g), interlaced(interlace)
    {
    }
    int width = 1;
    int height = 1;
    int colorType = 2; // a libpng PNG_COLOR_TYPE_* value
    int bitDepth = 8;
    // Rows in the file's own sample layout, tightly packed.
    TBytes samples;
    // Palette entries as R, G, B triples (palette images).
    TBytes palette;
    // Raw tRNS payload: palette alphas, or one 16-bit grey or RGB key.
    TBytes transparency;
    double gamma = 0; // written as gAMA when > 0
    bool interlaced = false;
};
TBytes EncodePng(const TPngSpec& spec);

// components 1 (grey), 3 (RGB) or 4 (CMYK); samples tightly packed.
TBytes EncodeJpeg(int width, int height, int components, const TBytes& samples, bool progressive = false);

struct TJ2kSpec {
    TJ2kSpec(int w, int h, int bits, bool jp2File, bool grey, int alpha,
             std::vector<std::vector<int32_t>> components)
        : width(w), height(h), precision(bits), jp2(jp2File), greySpace(grey), alphaComponent(alpha),
          planes(std::move(components))
    {
    }
    int width = 1;
    int height = 1;
    int precision = 8;
    bool jp2 = false; // JP2 file; a raw codestream otherwise
    bool greySpace = false;
    int alphaComponent = -1; // flagged as opacity in the JP2 header
    // One plane of width × height samples per component.
    std::vector<std::vector<int32_t>> planes;
};
TBytes EncodeJ2k(const TJ2kSpec& spec);

// Registers `bytes` under the virtual name; the vector must outlive its use.
void ExposeFile(const std::string& name, const TBytes& bytes);

} // namespace hmtest
