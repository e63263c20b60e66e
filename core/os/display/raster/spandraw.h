#pragma once
// What the pixel pipeline reads: TSpanDraw is fixed when the raster state
// changes, TSpanSetup per primitive, TSpanRow per span. A span function
// takes the first and the last and writes one span of the target.

#include <cstdint>

namespace os {

struct TRasterState;
class TPixelCodec;

enum TSpanAttr {
    kAttrR,
    kAttrG,
    kAttrB,
    kAttrA,
    kAttrSR,
    kAttrSG,
    kAttrSB,
    kAttrU,
    kAttrV,
    kAttrZ,
    kAttrCount
};

// Longest span handed to a span function. Longer runs are cut into pieces
// of this length, each starting from the attribute planes again.
constexpr int kSpanChunk = 256;

// Where a colour format of 16 bits a pixel keeps its channels, in A8R8G8B8
// byte order (blue, green, red, alpha). `bits` 0: the channel is absent and
// reads as 255.
struct TPacked16 {
    struct TChannel {
        uint32_t shift = 0;
        uint32_t bits = 0;
    };
    TChannel channel[4];
};

enum TTexelKind : uint32_t {
    kTexelArgb32, // A8R8G8B8
    kTexelXrgb32, // X8R8G8B8: alpha reads 255
    kTexelPacked16,
    kTexelCodec, // any other format, read through its codec
};

// One mip level of the bound texture. The surface is not owned.
struct TSpanLevel {
    const uint8_t* bits = nullptr;
    int64_t pitch = 0; // bytes
    int64_t width = 0;
    int64_t height = 0;
    uint32_t bytes = 4; // per texel
    TTexelKind kind = kTexelArgb32;
    TPacked16 packed; // kTexelPacked16
    const TPixelCodec* codec = nullptr;
};

// Samples a level at 16.16 fixed-point texel coordinates with the draw's
// addressing, exactly as the reference pipeline does per pixel.
using TTexelFetch = uint32_t (*)(const TSpanLevel& level, int64_t u, int64_t v);

// Attributes of one primitive.
struct TSpanSetup {
    float start[kAttrCount];  // at the first pixel's centre of the span
    float step[kAttrCount];   // per pixel to the right
    int level = 0;            // mip level
    int level2 = 0;           // second level for linear mip filtering
    uint32_t levelWeight = 0; // 0..256 share of level2
    bool magnify = true;
};

struct TSpanDraw;
struct TSpanRow;
using TSpanFn = void (*)(const TSpanDraw& draw, const TSpanRow& row);

// Colour of a span: flat, or per channel a 16.16 accumulator stepped per
// pixel.
enum TSpanColor : uint32_t { kColorWhite, kColorConstant, kColorVarying, kColorKinds };

struct TSpanDraw {
    // The state the reference pipeline interprets; not owned.
    const TRasterState* state = nullptr;
    const TPixelCodec* targetCodec = nullptr;
    uint32_t targetBytes = 4;
    // 32-bit targets: ORed into what is written (X8R8G8B8: alpha 255).
    uint32_t targetWriteOr = 0;
    TPacked16 target16; // 16-bit targets

    const TSpanLevel* levels = nullptr;
    int levelCount = 0;
    // Stage 0 samples the texture at all.
    bool sample = false;
    TTexelFetch fetch[2] = {nullptr, nullptr}; // point, linear

    // Stage 0 as the span functions see it: per channel
    // C = (T | texOr) * ((D & diffuseMask) | constBits) / 255, where T is
    // the texel (white without one) and D the diffuse colour.
    uint32_t texOr = 0;
    uint32_t diffuseMask = 0;
    uint32_t constBits = 0;

    // Alpha test: a pixel passes when alphaLo <= alpha <= alphaHi, the
    // other way round when alphaInvert is ~0.
    int32_t alphaLo = 0;
    int32_t alphaHi = 255;
    uint32_t alphaInvert = 0;

    // A blend factor per 16-bit channel lane: ((S & colorSel) |
    // (Sa & alphaSel) | one) ^ invert, each 0 or 0xFF.
    struct TFactor {
        uint16_t colorSel = 0, alphaSel = 0, one = 0, invert = 0;
    };
    TFactor srcFactor, destFactor;

    // The span function per filter (point, linear) and colour kind; all the
    // reference pipeline where the state has no vector form.
    TSpanFn fns[2][kColorKinds] = {};
};

// One span: `count` pixels from (x, y) to the right; with `rows` above 1,
// the same span on the rows below too (a rectangle), where only the
// target row and v change.
struct TSpanRow {
    uint8_t* dst = nullptr; // the target pixel at (x, y)
    // 0..kSpanChunk; more for a vector function where the rasterizer has
    // found stepping across chunks exact (flat colour, constant v).
    int32_t count = 0;
    int32_t x = 0;
    int32_t y = 0;
    const TSpanLevel* level = nullptr; // the primitive's mip level
    bool linear = false;
    // 16.16 texel coordinates of `level` at the first pixel and per pixel.
    int64_t u = 0, v = 0, du = 0, dv = 0;
    // Flat colour (A8R8G8B8), or r, g, b, a accumulators (16.16 with the
    // rounding half added) and their steps.
    bool flat = true;
    uint32_t color = 0xFFFFFFFF;
    int64_t colorAcc[4] = {};
    int64_t colorStep[4] = {};
    // Rows of a rectangle: `rowPitch` bytes apart, v of row k in rowV[k].
    int32_t rows = 1;
    int64_t rowPitch = 0;
    const int64_t* rowV = nullptr;
    // For the reference pipeline: the float attributes and the span's
    // offset from their start (depth, specular, a second mip level).
    const TSpanSetup* setup = nullptr;
    float offset = 0;
};

} // namespace os
