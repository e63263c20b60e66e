/*
 * Builds draw records and combines a child's record with its parent's by composing matrices,
 * multiplying alphas and toggling flips.
 */
#include "core/graphics/display/drawspec.h"

TDrawSpec::TDrawSpec(const TVec2* position, float alpha, float scale, int32_t flags)
    : mAlpha(alpha), mFlags(flags)
{
    if (scale != 1.0f)
        mMatrix.Scale(scale);
    // The translation goes in the third row, after any scale.
    mMatrix.At(2, 0) = position ? position->x : 0.0f;
    mMatrix.At(2, 1) = position ? position->y : 0.0f;
    mMatrix.At(2, 2) = 1.0f;
}

TDrawSpec& TDrawSpec::Combine(TDrawSpec& out, const TDrawSpec& parent) const
{
    // Compute from copies: `out` may alias either input.
    const TMat3 matrix = mMatrix * parent.mMatrix;
    const float alpha = parent.mAlpha * mAlpha;
    // Example: a child with flags 9 (horizontal flip, anchor) under a parent with 3 gets 10,
    // because the horizontal flip cancels and the vertical flip appears.
    const int32_t flags = mFlags ^ (parent.mFlags & kInheritedFlags);
    const int32_t blend = mBlendMode == -1 ? parent.mBlendMode : mBlendMode;
    out = *this;
    out.mMatrix = matrix;
    out.mAlpha = alpha;
    out.mFlags = flags;
    out.mBlendMode = blend;
    return out;
}
