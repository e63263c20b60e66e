#pragma once
// Turns a raster state into the span functions and constants that draw it:
// the texture levels as spans read them, the stage-0 masks, the alpha test
// and blend constants, and the functions from an instruction set's table.

#include "core/os/display/pixelcodec.h"
#include "core/os/display/pixelformat.h"
#include "core/os/display/raster/spandraw.h"
#include "core/os/display/raster/spanreference.h"
#include "core/os/display/raster/spantable.h"

#include <array>
#include <vector>

namespace os {

struct TRasterState;
class TSurface;

class TSpanRecipe {
public:
    // Chains deeper than this are cut (no surface has more levels).
    static constexpr int kMaxLevels = 16;

    // Reads `state` (kept by pointer: it must outlive the recipe's use) and
    // its surfaces. `table` null, or a state no vector function can draw
    // (depth test, specular, texture-stage modifiers, formats other than
    // A8R8G8B8, X8R8G8B8 and 16-bit ones), gives the reference pipeline
    // throughout.
    void Build(const TRasterState& state, const TSpanTable* table);
    // Takes these levels in place of the state's, where the plan stays
    // what Build would make of them: as many levels, of the same formats,
    // the top one's texel offsets as fitting the lanes as before. False,
    // changing nothing, otherwise.
    bool Retexture(const std::vector<const TSurface*>& levels);

    const TSpanDraw& Draw() const { return mDraw; }
    const TSpanLevel& Level(int index) const { return mLevels[size_t(index)]; }

private:
    void Plan(const TRasterState& state, const TSpanTable* table);
    // The level's size and pixels, from its surface.
    static void Place(TSpanLevel& level, const TSurface& surface);
    // Whether every texel's byte offset in `top` fits the 32-bit lanes.
    static bool OffsetsFit(const TSpanLevel& top);

    TPixelCodec mTargetCodec;
    std::array<TPixelCodec, kMaxLevels> mLevelCodecs;
    std::array<TSpanLevel, kMaxLevels> mLevels;
    std::array<TPixelFormat, kMaxLevels> mLevelFormats;
    TSpanDraw mDraw;
};

// Where `format` keeps its channels, for a 16-bit colour format.
TPacked16 MakePacked16(const TPixelFormat& format);

// The span function for a row of a primitive: the reference pipeline when
// the primitive needs it, else the draw's function for the row's filter
// and colour.
inline TSpanFn SpanFunctionFor(const TSpanDraw& draw, const TSpanRow& row, bool reference)
{
    if (reference)
        return &ReferenceSpan;
    uint32_t color = kColorVarying;
    if (row.flat)
        color =
            ((row.color & draw.diffuseMask) | draw.constBits) == 0xFFFFFFFFu ? kColorWhite : kColorConstant;
    return draw.fns[row.linear ? 1 : 0][color];
}

} // namespace os
