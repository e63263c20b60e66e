#pragma once
// The draw record passed down sprite and texture drawing: a 2D placement, an
// anchor, a tint, an opacity, an optional source rectangle, flip and layout
// flags and a blend mode. Sprites combine their own record with their
// parent's on the way down the tree; textures turn the final record into a
// quad (FillQuadVertices in vertexsource.h).

#include "core/platform/color.h"
#include "core/platform/mat.h"
#include "core/platform/rect.h"
#include "core/platform/vec.h"

#include <cstdint>

class TDrawSpec {
public:
    enum TFlags : int32_t {
        kFlipHorizontal = 1,
        kFlipVertical = 2,
        kSourceRectValid = 4,
        kAnchorValid = 8,
    };
    // Only the flips pass from a parent to its children.
    static constexpr int32_t kInheritedFlags = kFlipHorizontal | kFlipVertical;

    // Identity placement, scaled uniformly when `scale` is not exactly 1,
    // translated to `position` (null: the origin). Colour (1, 1, 1, 1), no
    // source rectangle, blend mode -1 (inherit).
    TDrawSpec(const TVec2* position = nullptr, float alpha = 1.0f, float scale = 1.0f, int32_t flags = 0);

    void Assign(const TDrawSpec& other) { *this = other; }

    // Called on the child's own record: `out` becomes the child placed under
    // `parent` (child transform first, then the parent's), alphas
    // multiplied, the child's flips toggled by the parent's, the parent's
    // blend mode where the child has -1. Anchor, colour and source rectangle
    // stay the child's. `out` may be this record or the parent. Returns `out`.
    TDrawSpec& Combine(TDrawSpec& out, const TDrawSpec& parent) const;

    TMat3 mMatrix;
    TVec2 mAnchor;
    TColor mColor{1.0f, 1.0f, 1.0f, 1.0f};
    float mAlpha = 1.0f;
    TRect mSourceRect;
    int32_t mFlags = 0;
    int32_t mBlendMode = -1;
};
