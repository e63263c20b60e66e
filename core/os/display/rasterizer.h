#pragma once
// Scan conversion and pixel pipeline of the software device. Takes vertices
// already in render-target pixels and writes a target surface; the device
// does transforms, lighting and primitive assembly before it.

#include "core/os/display/devicestate.h"
#include "core/os/display/pixelcodec.h"
#include "core/os/display/pixelformat.h"

#include <cstdint>
#include <vector>

namespace os {

class TSurface;

// A vertex in target pixels. Colours and specular are 0..255 per channel,
// u and v are texture coordinates (1.0 = one texture width), z is 0..1.
struct TRasterVertex {
    float x = 0, y = 0, z = 0;
    float r = 255, g = 255, b = 255, a = 255;
    float sr = 0, sg = 0, sb = 0;
    float u = 0, v = 0;
};

// Everything the pixel pipeline reads, captured once per draw call. The
// surfaces are not owned; the caller keeps them alive while drawing.
struct TRasterState {
    TSurface* target = nullptr;
    TSurface* zbuffer = nullptr;
    // Pixels outside (viewport and target) are never touched.
    TPixelRect scissor;

    bool zEnable = false;
    bool zWrite = false;
    uint32_t zFunc = kCmpLessEqual;
    bool alphaTest = false;
    uint32_t alphaRef = 0;
    uint32_t alphaFunc = kCmpAlways;
    bool blend = false;
    uint32_t srcBlend = kBlendOne;
    uint32_t destBlend = kBlendZero;
    bool gouraud = true;
    bool specular = false;
    uint32_t cull = kCullNone;

    // Mip chain of the bound texture, level 0 first; empty when none.
    std::vector<const TSurface*> levels;
    uint32_t magFilter = kFilterPoint;
    uint32_t minFilter = kFilterPoint;
    uint32_t mipFilter = kMipNone;
    uint32_t addressU = kAddressWrap;
    uint32_t addressV = kAddressWrap;

    uint32_t colorOp = kTopModulate;
    uint32_t colorArg1 = kTaTexture;
    uint32_t colorArg2 = kTaCurrent;
    uint32_t alphaOp = kTopSelectArg1;
    uint32_t alphaArg1 = kTaTexture;
    uint32_t alphaArg2 = kTaCurrent;
    uint32_t textureFactor = 0xFFFFFFFF;
};

class TRasterizer {
public:
    // The state must stay valid until the next Begin; the surfaces must not
    // be resized or released while drawing.
    void Begin(const TRasterState& state);
    // Triangles follow the top-left fill rule with pixel centres on integer
    // coordinates; culled by the state's cull mode (on screen, y down).
    void DrawTriangle(const TRasterVertex& v0, const TRasterVertex& v1, const TRasterVertex& v2);
    // Lines light the pixels whose centre lies in [start, end) along the
    // major axis, on the row (or column) nearest the line.
    void DrawLine(const TRasterVertex& v0, const TRasterVertex& v1);

    // 8-bit product rounded to nearest: a * b / 255.
    static uint32_t Mul8(uint32_t a, uint32_t b) { return Div255(a * b); }
    // t / 255 rounded to nearest, exact for t up to 255 * 255; larger values
    // give at least 255.
    static uint32_t Div255(uint32_t t)
    {
        t += 128;
        return (t + (t >> 8)) >> 8;
    }

private:
    enum { kAttrR, kAttrG, kAttrB, kAttrA, kAttrSR, kAttrSG, kAttrSB, kAttrU, kAttrV, kAttrZ, kAttrCount };
    static constexpr int kChunk = 256;

    struct TSpanSetup {
        float start[kAttrCount];  // at the first pixel's centre
        float step[kAttrCount];   // per pixel to the right
        int level = 0;            // mip level
        int level2 = 0;           // second level for linear mip filtering
        uint32_t levelWeight = 0; // 0..256 share of level2
        bool magnify = true;
    };

    void ChooseLevels(float texelsPerPixel, TSpanSetup& setup) const;
    void ClippedTriangle(const TRasterVertex* v);
    void ShadeSpan(int y, int x0, int x1, const TSpanSetup& setup);
    void SampleSpan(int level, bool linear, float u, float v, float du, float dv, uint32_t* out,
                    int count) const;
    // `diffuseWhite`: every diffuse value is 0xFFFFFFFF. May answer `texel`
    // itself instead of filling `out`.
    const uint32_t* Combine(const uint32_t* diffuse, bool diffuseWhite, const uint32_t* texel, uint32_t* out,
                            int count) const;
    void BlendSpan(uint8_t* dst, const uint32_t* src, const uint8_t* mask, int count);

    TRasterState mState;
    TPixelCodec mTargetCodec;
    std::vector<TPixelCodec> mLevelCodecs;
    uint32_t mTargetBytes = 4;
    uint32_t mZMax = 0;
};

} // namespace os
