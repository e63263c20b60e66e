#pragma once
// Scan conversion of the software device. Takes vertices already in
// render-target pixels and writes a target surface through span functions;
// the device does transforms, lighting and primitive assembly before it.

#include "core/os/display/devicestate.h"
#include "core/os/display/pixelcodec.h"
#include "core/os/display/pixelformat.h"
#include "core/os/display/raster/spandraw.h"
#include "core/os/display/raster/spanrecipe.h"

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

// Everything the pixel pipeline reads. The surfaces are not owned; the
// caller keeps them alive while drawing.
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
    // Takes the state and chooses the span functions for it. The state's
    // surfaces must not be resized or released until the next Begin.
    void Begin(const TRasterState& state);
    // As Begin with the last state and these texture levels, where that
    // changes no more than where texels are read (the levels have the
    // formats of the last ones); false, changing nothing, otherwise.
    bool Retexture(const std::vector<const TSurface*>& levels);
    // Triangles follow the top-left fill rule with pixel centres on integer
    // coordinates; culled by the state's cull mode (on screen, y down).
    void DrawTriangle(const TRasterVertex& v0, const TRasterVertex& v1, const TRasterVertex& v2);
    // The fan v0 v1 v2, v0 v2 v3. A screen-aligned rectangle whose
    // attributes lie in one plane is drawn as one span a row, from the
    // plane of its first triangle.
    void DrawQuad(const TRasterVertex& v0, const TRasterVertex& v1, const TRasterVertex& v2,
                  const TRasterVertex& v3);
    // Lines light the pixels whose centre lies in [start, end) along the
    // major axis, on the row (or column) nearest the line.
    void DrawLine(const TRasterVertex& v0, const TRasterVertex& v1);

    // 8-bit product rounded to nearest: a * b / 255.
    static uint32_t Mul8(uint32_t a, uint32_t b);

private:
    // A primitive's attribute planes and what its spans share.
    struct TPrimitive {
        TSpanSetup setup;
        float anchor[kAttrCount]; // attributes at the anchor vertex
        float dy[kAttrCount];     // per row down
        float x0 = 0, y0 = 0;     // the anchor vertex
        const TSpanLevel* level = nullptr;
        double levelWidth = 0, levelHeight = 0;
        int64_t colorStep[4] = {};
        bool flat = true;
        bool reference = false;
        // The span handed to the span functions, kept between rows; the
        // last conversions, reused while their inputs repeat (rows of a
        // rectangle share all but v).
        TSpanRow row;
        TSpanFn fn = nullptr;
        float lastColor[4] = {};
        float lastU = 0, lastV = 0;
    };

    void ChooseLevels(float texelsPerPixel, TSpanSetup& setup) const;
    // Fills the primitive's span constants once its steps and levels are set.
    void Prepare(TPrimitive& p) const;
    void PlaneFrom(const TRasterVertex* const v[3], const int64_t* X, const int64_t* Y,
                   const TRasterVertex& flat, TPrimitive& p) const;
    void ClippedTriangle(const TRasterVertex* v);
    // Attribute starts, colour and span function for a row `fx` pixels
    // right of and `fy` rows below the primitive's anchor.
    void StartRow(TPrimitive& p, float fx, float fy);
    // The row's span values for `count` pixels from x, `off` pixels into it.
    void StartChunk(TPrimitive& p, int x, int count, float off);
    // The primitive's span on row y from x0 to x1 (exclusive), x0 at (fx,
    // fy) from the anchor.
    void ShadeSpan(int y, int x0, int x1, TPrimitive& p, float fx, float fy);
    // Whether the span of `count` pixels the primitive's row holds, started
    // by StartChunk, gives the same pixels in one call as chunk by chunk:
    // flat colour, v constant along the row, and u stepped from the first
    // pixel landing on each chunk's start exactly.
    bool SteppedAcross(const TPrimitive& p, int count) const;
    // Rows top to bottom (exclusive) of a rectangle, x0 at fx.
    void ShadeRectangle(int top, int bottom, int x0, int x1, TPrimitive& p, float fx);

    TRasterState mState;
    TSpanRecipe mRecipe;
};

} // namespace os
