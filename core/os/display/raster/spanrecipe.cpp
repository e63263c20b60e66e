/*
 * Build copies each texture level of a raster state into the recipe's own arrays (codec, format,
 * pixels, size, texel kind), then Plan fills the TSpanDraw that span functions read: the texel
 * fetchers, the stage-0 masks and constants, the alpha range, the blend factor masks and one span
 * function per filter and colour kind. Plan first sets every slot to ReferenceSpan and replaces
 * them from the table only when the state passes each of its checks, so any early return leaves
 * the reference pipeline. The draw's level and codec pointers refer into this object's arrays.
 * Retexture later swaps level pixels without planning again, so it accepts only levels that Plan
 * would have treated the same way.
 */
#include "core/os/display/raster/spanrecipe.h"

#include "core/os/display/pixelformat.h"
#include "core/os/display/raster/rasterizer.h"
#include "core/os/display/raster/spanreference.h"
#include "core/os/display/surface.h"

#include <algorithm>
#include <bit>
#include <climits>

namespace os {
namespace {

// One channel group of stage 0 (colour or alpha) as a product of at most
// one texel and one other factor.
struct TGroup {
    // Set once a texel factor has been taken for this group.
    bool texture = false;
    // The non-texel factor: kFactor for TFactor, kDiffuse for any other argument, Current
    // included.
    enum { kNone, kDiffuse, kFactor } other = kNone;
};

// False when the group is not texel times one other factor: a complemented or alpha-replicated
// argument, or a second texel or non-texel factor, e.g. modulate of diffuse by TFactor. Any op
// other than the two selects and modulate reads as a single Current argument.
bool AnalyseGroup(uint32_t op, uint32_t arg1, uint32_t arg2, TGroup& g)
{
    uint32_t args[2] = {kTaCurrent, kTaCurrent};
    int count = 1;
    switch (op) {
    case kTopSelectArg1:
        args[0] = arg1;
        break;
    case kTopSelectArg2:
        args[0] = arg2;
        break;
    case kTopModulate:
        args[0] = arg1;
        args[1] = arg2;
        count = 2;
        break;
    default:
        break;
    }
    for (int i = 0; i < count; ++i) {
        if (args[i] & (kTaComplement | kTaAlphaReplicate))
            return false;
        const uint32_t select = args[i] & kTaSelectMask;
        if (select == kTaTexture) {
            if (g.texture)
                return false;
            g.texture = true;
            continue;
        }
        if (g.other != TGroup::kNone)
            return false;
        // Current maps to diffuse because in the reference Combine a stage-0 Current is the
        // diffuse colour.
        g.other = select == kTaTFactor ? TGroup::kFactor : TGroup::kDiffuse;
    }
    return true;
}

// Zero leaves every mask 0; any factor not listed, One included, sets `one`.
TSpanDraw::TFactor FactorMasks(uint32_t blend)
{
    TSpanDraw::TFactor f;
    switch (blend) {
    case kBlendZero:
        break;
    case kBlendSrcColor:
        f.colorSel = 0xFF;
        break;
    case kBlendInvSrcColor:
        f.colorSel = f.invert = 0xFF;
        break;
    case kBlendSrcAlpha:
        f.alphaSel = 0xFF;
        break;
    case kBlendInvSrcAlpha:
        f.alphaSel = f.invert = 0xFF;
        break;
    default:
        f.one = 0xFF;
        break;
    }
    return f;
}

// The alpha test as a range; false when every pixel passes.
bool AlphaRange(const TRasterState& s, TSpanDraw& d)
{
    if (!s.alphaTest)
        return false;
    // Signed so that Less with ref 0 gives the range 0..-1, which no alpha falls in.
    const int32_t ref = int32_t(s.alphaRef);
    d.alphaInvert = 0;
    switch (s.alphaFunc) {
    case kCmpNever:
        // Lo above Hi: an empty range, so no pixel passes.
        d.alphaLo = 1, d.alphaHi = 0;
        break;
    case kCmpLess:
        d.alphaLo = 0, d.alphaHi = ref - 1;
        break;
    case kCmpEqual:
        d.alphaLo = d.alphaHi = ref;
        break;
    case kCmpLessEqual:
        d.alphaLo = 0, d.alphaHi = ref;
        break;
    case kCmpGreater:
        d.alphaLo = ref + 1, d.alphaHi = 255;
        break;
    case kCmpNotEqual:
        d.alphaLo = d.alphaHi = ref;
        // NotEqual is the single value ref with the result inverted.
        d.alphaInvert = ~0u;
        break;
    case kCmpGreaterEqual:
        d.alphaLo = ref, d.alphaHi = 255;
        break;
    default:
        // An unknown function passes every pixel, as in PassesCompare.
        return false;
    }
    // A full 0..255 range without inversion needs no test, e.g. GreaterEqual with ref 0 or
    // LessEqual with ref 255.
    return d.alphaInvert != 0 || d.alphaLo > 0 || d.alphaHi < 255;
}

} // namespace

TPacked16 MakePacked16(const TPixelFormat& f)
{
    TPacked16 p;
    // Channel order is blue, green, red, alpha; a format without alpha gets no alpha channel.
    const uint32_t masks[4] = {f.blueMask, f.greenMask, f.redMask, f.HasAlpha() ? f.alphaMask : 0u};
    for (int c = 0; c < 4; ++c) {
        if (masks[c] == 0)
            continue;
        // Shift is the lowest set bit and bits the count of set bits, e.g. a red mask 0xF800 gives
        // shift 11, bits 5.
        p.channel[c].shift = uint32_t(std::countr_zero(masks[c]));
        p.channel[c].bits = uint32_t(std::popcount(masks[c]));
    }
    return p;
}

bool TSpanRecipe::OffsetsFit(const TSpanLevel& top)
{
    // Byte offsets of texels must fit the 32-bit lanes.
    return top.pitch * top.height <= INT32_MAX;
}

void TSpanRecipe::Place(TSpanLevel& l, const TSurface& s)
{
    l.bits = s.Bits();
    l.pitch = s.Pitch();
    l.width = s.GetWidth();
    l.height = s.GetHeight();
}

bool TSpanRecipe::Retexture(const std::vector<const TSurface*>& levels)
{
    // The count must equal what Plan saw; an empty list is refused.
    if (levels.size() != size_t(mDraw.levelCount) || levels.empty())
        return false;
    for (size_t i = 0; i < levels.size(); ++i)
        if (!(levels[i]->GetFormat() == mLevelFormats[i]))
            return false;
    // Tested on a copy so that a refusal leaves mLevels untouched.
    TSpanLevel top = mLevels[0];
    Place(top, *levels[0]);
    // Plan used this fit to choose between vector and reference functions, so a change would leave
    // the chosen functions wrong for the new level.
    if (OffsetsFit(top) != OffsetsFit(mLevels[0]))
        return false;
    // Only pixels and size change; kind, bytes, codec and packed layout from Build still hold
    // because the formats matched.
    for (size_t i = 0; i < levels.size(); ++i)
        Place(mLevels[i], *levels[i]);
    return true;
}

void TSpanRecipe::Build(const TRasterState& state, const TSpanTable* table)
{
    const TPixelFormat& targetFormat = state.target->GetFormat();
    mTargetCodec = TPixelCodec(targetFormat);
    // Levels past kMaxLevels are dropped and never read.
    const int levelCount = int(std::min(state.levels.size(), size_t(kMaxLevels)));
    for (int i = 0; i < levelCount; ++i) {
        const TSurface& s = *state.levels[size_t(i)];
        const TPixelFormat& f = s.GetFormat();
        TSpanLevel& l = mLevels[size_t(i)];
        mLevelCodecs[size_t(i)] = TPixelCodec(f);
        mLevelFormats[size_t(i)] = f;
        Place(l, s);
        l.bytes = f.BytesPerPixel();
        // Points into mLevelCodecs, so it stays valid only while this recipe does.
        l.codec = &mLevelCodecs[size_t(i)];
        if (f == kFormatA8R8G8B8) {
            l.kind = kTexelArgb32;
        } else if (f == kFormatX8R8G8B8) {
            l.kind = kTexelXrgb32;
        } else if (f.bitCount == 16) {
            l.kind = kTexelPacked16;
            l.packed = MakePacked16(f);
        } else {
            l.kind = kTexelCodec;
        }
    }
    mDraw.state = &state;
    mDraw.targetCodec = &mTargetCodec;
    mDraw.targetBytes = targetFormat.BytesPerPixel();
    mDraw.levels = mLevels.data();
    mDraw.levelCount = levelCount;
    Plan(state, table);
}

void TSpanRecipe::Plan(const TRasterState& s, const TSpanTable* table)
{
    TSpanDraw& d = mDraw;
    // Whether an op reads the texture: SelectArg1 only reads arg1, SelectArg2 only arg2, other ops
    // both, Disable neither.
    auto uses = [](uint32_t op, uint32_t a1, uint32_t a2) {
        auto tex = [](uint32_t arg) { return (arg & kTaSelectMask) == kTaTexture; };
        return op != kTopDisable && ((op != kTopSelectArg2 && tex(a1)) || (op != kTopSelectArg1 && tex(a2)));
    };
    d.sample = d.levelCount > 0 &&
               (uses(s.colorOp, s.colorArg1, s.colorArg2) || uses(s.alphaOp, s.alphaArg1, s.alphaArg2));
    // Fetchers are set even when nothing is sampled, for point (0) and bilinear (1) rows.
    d.fetch[0] = TexelFetchFor(s.addressU, s.addressV, false);
    d.fetch[1] = TexelFetchFor(s.addressU, s.addressV, true);
    for (auto& byColor : d.fns)
        for (TSpanFn& fn : byColor)
            fn = &ReferenceSpan;
    // Depth tests, specular and a missing table stay on the reference pipeline.
    if (!table || (s.zEnable && s.zbuffer) || s.specular)
        return;

    TSpanKey key;
    const TPixelFormat& target = s.target->GetFormat();
    if (target == kFormatA8R8G8B8 || target == kFormatX8R8G8B8) {
        key.target = kTarget32;
        d.targetWriteOr = target == kFormatX8R8G8B8 ? 0xFF000000u : 0;
    } else if (target.bitCount == 16) {
        key.target = kTarget16;
        d.target16 = MakePacked16(target);
    } else {
        return;
    }

    TGroup color, alpha;
    if (!AnalyseGroup(s.colorOp, s.colorArg1, s.colorArg2, color) ||
        !AnalyseGroup(s.alphaOp, s.alphaArg1, s.alphaArg2, alpha))
        return;
    // Per group: texOr sets the group's bits when no texel applies (texel read as all ones),
    // diffuseMask picks diffuse, constBits holds TFactor or all ones. E.g. colour texture times
    // diffuse, alpha select TFactor: texOr 0xFF000000, diffuseMask 0x00FFFFFF, constBits TFactor &
    // 0xFF000000.
    d.texOr = d.diffuseMask = d.constBits = 0;
    const struct {
        const TGroup& group;
        uint32_t mask;
    } groups[2] = {{color, 0x00FFFFFFu}, {alpha, 0xFF000000u}};
    for (const auto& g : groups) {
        if (!g.group.texture || !d.sample)
            d.texOr |= g.mask;
        if (g.group.other == TGroup::kDiffuse)
            d.diffuseMask |= g.mask;
        else
            d.constBits |= (g.group.other == TGroup::kFactor ? s.textureFactor : 0xFFFFFFFFu) & g.mask;
    }
    uint32_t source = kSourceUntextured;
    if (d.sample) {
        const TSpanLevel& top = d.levels[0];
        // Large top levels stay on the reference pipeline, whose offsets are 64-bit.
        if (!OffsetsFit(top))
            return;
        if (top.kind == kTexelArgb32 || top.kind == kTexelXrgb32) {
            source = kSourcePoint32;
            if (top.kind == kTexelXrgb32)
                d.texOr |= 0xFF000000u;
        } else if (top.kind == kTexelPacked16) {
            source = kSourcePoint16;
        } else {
            // Codec-only texel kinds have no vector source.
            return;
        }
    }

    key.test = AlphaRange(s, d) ? kTestRange : kTestNone;
    key.blend = kBlendStore;
    if (s.blend) {
        // SrcAlpha with InvSrcAlpha has its own functions; One with Zero is a plain store; every
        // other pair goes through the factor masks.
        if (s.srcBlend == kBlendSrcAlpha && s.destBlend == kBlendInvSrcAlpha) {
            key.blend = kBlendSrcOver;
        } else if (!(s.srcBlend == kBlendOne && s.destBlend == kBlendZero)) {
            key.blend = kBlendFactors;
            d.srcFactor = FactorMasks(s.srcBlend);
            d.destFactor = FactorMasks(s.destBlend);
        }
    }
    for (uint32_t linear = 0; linear < 2; ++linear)
        for (uint32_t c = 0; c < kColorKinds; ++c) {
            // Relies on each linear source following its point source in TSpanSource; untextured
            // has no linear variant, so both filter rows get the same function.
            key.source = source == kSourceUntextured ? source : source + linear;
            key.color = c;
            d.fns[linear][c] = (*table)[SpanIndex(key)];
        }
}

} // namespace os
