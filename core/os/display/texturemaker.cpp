/*
 * Creates textures fitted to the device's limits and uploads A8R8G8B8 images into them.
 * CreateFittedTexture rounds and clamps the requested size, picks a listed format close to the
 * wanted one, and writes the size, format and level count it got back into the request.
 * LoadTexturePixels walks the mip chain through kCapsMipMap attachments and scales the source to
 * the chosen level when sizes differ. It writes each level through the surface codec, and with
 * level -1 derives each lower level by halving the one just written.
 */
#include "core/os/display/texturemaker.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace os {
namespace {

// Largest side a request may ask for, before device limits apply.
constexpr uint32_t kMaxSide = 16384;

uint32_t NextPow2(uint32_t v)
{
    // Zero is treated as one. Example: 100 gives 128, and 128 stays 128.
    return std::bit_ceil(std::max(v, 1u));
}

TPixelFormat ClosestFormat(const std::vector<TPixelFormat>& listed, const TPixelFormat& wanted)
{
    if (std::find(listed.begin(), listed.end(), wanted) != listed.end())
        return wanted;
    // The fallback order depends on whether alpha is wanted and whether the wanted format has 16
    // bits or fewer. A small format with alpha tries A4R4G4B4, A8R8G8B8, X8R8G8B8, then R5G6B5.
    const bool alpha = wanted.HasAlpha();
    const bool small = wanted.bitCount <= 16;
    const TPixelFormat order[] = {
        alpha ? (small ? kFormatA4R4G4B4 : kFormatA8R8G8B8) : (small ? kFormatR5G6B5 : kFormatX8R8G8B8),
        alpha ? (small ? kFormatA8R8G8B8 : kFormatA4R4G4B4) : (small ? kFormatX1R5G5B5 : kFormatR8G8B8),
        alpha ? kFormatX8R8G8B8 : (small ? kFormatX8R8G8B8 : kFormatR5G6B5),
        alpha ? kFormatR5G6B5 : kFormatA8R8G8B8,
    };
    for (const TPixelFormat& f : order)
        if (std::find(listed.begin(), listed.end(), f) != listed.end())
            return f;
    // With none of the fallbacks listed, the first listed format is used; an empty list gives back
    // the wanted format unchanged.
    return listed.empty() ? wanted : listed.front();
}

uint32_t Average4(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    uint32_t r = 0;
    for (int sh = 0; sh < 32; sh += 8) {
        const uint32_t s = ((a >> sh) & 0xFF) + ((b >> sh) & 0xFF) + ((c >> sh) & 0xFF) + ((d >> sh) & 0xFF);
        // Each byte lane is averaged with rounding. Example: lanes 1, 2, 2, 2 sum to 7 and give (7
        // + 2) >> 2 = 2.
        r |= ((s + 2) >> 2) << sh;
    }
    return r;
}

// A rectangle of A8R8G8B8 pixels, `pitch` pixels a row, read in place.
struct TPixelView {
    const uint32_t* pixels = nullptr;
    size_t pitch = 0;
    uint32_t width = 0;
    uint32_t height = 0;

    const uint32_t* Row(uint32_t y) const { return pixels + size_t(y) * pitch; }
};

TPixelView ViewOf(const std::vector<uint32_t>& image, uint32_t w, uint32_t h)
{
    // Pitch equals width, because the buffer's rows are packed.
    return TPixelView{image.data(), w, w, h};
}

// Scales an A8R8G8B8 image to w x h (not called for the same size: that is
// written straight from the caller's pixels).
std::vector<uint32_t> Scale(const TPixelView& src, uint32_t w, uint32_t h, uint32_t filter)
{
    const uint32_t sw = src.width;
    const uint32_t sh = src.height;
    std::vector<uint32_t> out(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            if (filter != kLoadFilterLinear) {
                // Point sampling takes the source pixel under the destination pixel's centre.
                // Example: scaling 4 wide to 2 wide, x = 0 reads source 1 and x = 1 reads source
                // 3.
                const uint64_t sx = (uint64_t(2 * x + 1) * sw) / (2 * uint64_t(w));
                const uint64_t sy = (uint64_t(2 * y + 1) * sh) / (2 * uint64_t(h));
                out[size_t(y) * w + x] = src.Row(uint32_t(sy))[sx];
                continue;
            }
            // Bilinear at the destination centre, 8-bit weights, edges clamped.
            const int64_t fx = int64_t((uint64_t(2 * x + 1) * sw * 256) / (2 * uint64_t(w))) - 128;
            const int64_t fy = int64_t((uint64_t(2 * y + 1) * sh * 256) / (2 * uint64_t(h))) - 128;
            const int64_t x0 = fx >> 8, y0 = fy >> 8;
            const uint32_t wx = uint32_t(fx & 255), wy = uint32_t(fy & 255);
            auto at = [&](int64_t px, int64_t py) {
                px = std::clamp<int64_t>(px, 0, sw - 1);
                py = std::clamp<int64_t>(py, 0, sh - 1);
                return src.Row(uint32_t(py))[size_t(px)];
            };
            const uint32_t c00 = at(x0, y0), c10 = at(x0 + 1, y0), c01 = at(x0, y0 + 1),
                           c11 = at(x0 + 1, y0 + 1);
            uint32_t r = 0;
            for (int s = 0; s < 32; s += 8) {
                const uint32_t top = ((c00 >> s) & 0xFF) * (256 - wx) + ((c10 >> s) & 0xFF) * wx;
                const uint32_t bottom = ((c01 >> s) & 0xFF) * (256 - wx) + ((c11 >> s) & 0xFF) * wx;
                // Weights sum to 256 on each axis, so the product is divided by 65536 with 32768
                // added to round. The largest value, 255 * 65536 plus 32768, fits in 32 bits.
                r |= ((top * (256 - wy) + bottom * wy + 32768) >> 16) << s;
            }
            out[size_t(y) * w + x] = r;
        }
    }
    return out;
}

// The next mip level of `src`: w x h, 2 x 2 averages or the top-left texel.
std::vector<uint32_t> HalfLevel(const TPixelView& src, uint32_t w, uint32_t h, uint32_t filter)
{
    std::vector<uint32_t> next(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y) {
        // Source rows and columns are clamped, so an odd or one-pixel side repeats its last row or
        // column.
        const uint32_t* row0 = src.Row(std::min(2 * y, src.height - 1));
        const uint32_t* row1 = src.Row(std::min(2 * y + 1, src.height - 1));
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t x0 = std::min(2 * x, src.width - 1), x1 = std::min(2 * x + 1, src.width - 1);
            next[size_t(y) * w + x] =
                filter == kLoadFilterLinear ? Average4(row0[x0], row0[x1], row1[x0], row1[x1]) : row0[x0];
        }
    }
    return next;
}

// `src` must have the level's size.
TResult WriteLevel(TSurface& level, const TPixelView& src)
{
    TLockedRect locked;
    // Goes through Lock, so fills pending on the level are applied first, and a lost or busy level
    // fails here.
    if (TResult r = level.Lock(nullptr, locked, kLockWait); Failed(r))
        return r;
    for (uint32_t y = 0; y < level.GetHeight(); ++y)
        level.Codec().WriteSpan(locked.bits + size_t(y) * size_t(locked.pitch), src.Row(y),
                                int(level.GetWidth()));
    return level.Unlock();
}

} // namespace

TResult CreateFittedTexture(TDisplay& display, const TDeviceCaps& caps, TTextureRequest& request,
                            std::shared_ptr<TSurface>& out)
{
    // Cleared first, so any failure leaves no texture.
    out.reset();
    if (TResult r = display.Faults().Check(TDisplayOp::CreateTexture); Failed(r))
        return r;
    if (request.width == 0 || request.height == 0 || request.width > kMaxSide || request.height > kMaxSide)
        return kResultInvalidParams;
    uint32_t w = request.width;
    uint32_t h = request.height;
    // Square-only devices also get powers of two; the square then takes the larger side.
    if (caps.textureCaps & (kTexCapsPow2 | kTexCapsSquareOnly)) {
        w = NextPow2(w);
        h = NextPow2(h);
    }
    if (caps.textureCaps & kTexCapsSquareOnly)
        w = h = std::max(w, h);
    // Device maxima of zero are treated as one.
    w = std::min(w, std::max(caps.maxTextureWidth, 1u));
    h = std::min(h, std::max(caps.maxTextureHeight, 1u));
    const uint32_t aspect = std::max(caps.maxTextureAspectRatio, 1u);
    // The longer side is cut to fit the aspect limit. Example: with a limit of 8, 1024 x 64
    // becomes 512 x 64.
    if (w > h * aspect)
        w = h * aspect;
    if (h > w * aspect)
        h = w * aspect;

    TSurfaceDesc desc;
    desc.width = w;
    desc.height = h;
    desc.format = ClosestFormat(display.EnumerateTextureFormats(), request.format);
    desc.caps = kCapsTexture | (request.extraCaps & kCapsSystemMemory);
    desc.mipLevels = request.mipLevels;
    // Any level count other than one, including 0 for a full chain, asks for a mip-mapped complex
    // surface.
    if (request.mipLevels != 1)
        desc.caps |= kCapsMipMap | kCapsComplex;
    if (TResult r = display.CreateSurface(desc, out); Failed(r))
        return r;
    // The request is rewritten with what the display made, which may differ from what was asked.
    request.width = out->GetWidth();
    request.height = out->GetHeight();
    request.format = out->GetFormat();
    request.mipLevels = out->GetDesc().mipLevels;
    return kResultOk;
}

TResult LoadTexturePixels(TSurface& texture, int level, const uint32_t* pixels, uint32_t pitch,
                          uint32_t imageWidth, uint32_t imageHeight, const TPixelRect& source,
                          uint32_t filter)
{
    if (TResult r = texture.Core()->Faults().Check(TDisplayOp::LoadTexture); Failed(r))
        return r;
    // level -1 loads level 0 and rebuilds every lower level; a level of 0 or more loads only that
    // level. The source rectangle must lie within the image.
    if (!pixels || level < -1 || pitch < imageWidth || source.IsEmpty() || source.left < 0 ||
        source.top < 0 || uint32_t(source.right) > imageWidth || uint32_t(source.bottom) > imageHeight)
        return kResultInvalidParams;
    std::vector<TSurface*> chain;
    // Levels are found by following each surface's kCapsMipMap attachment; the attached lists hold
    // the references that keep them alive after `next` goes out of scope.
    for (TSurface* s = &texture; s;) {
        chain.push_back(s);
        std::shared_ptr<TSurface> next = s->GetAttachedSurface(kCapsMipMap);
        s = next.get();
    }
    const size_t first = level < 0 ? 0 : size_t(level);
    if (first >= chain.size())
        return kResultInvalidParams;

    // The source is read where it lies; a buffer is made only for a level
    // of another size, so an upload of the texture's own size writes each
    // pixel once and touches no memory besides the surface.
    const TPixelView image{pixels + size_t(source.top) * pitch + size_t(source.left), pitch,
                           uint32_t(source.Width()), uint32_t(source.Height())};
    TSurface* target = chain[first];
    std::vector<uint32_t> current;
    TPixelView view = image;
    // Only a source of another size is copied into a scaled buffer.
    if (image.width != target->GetWidth() || image.height != target->GetHeight()) {
        current = Scale(image, target->GetWidth(), target->GetHeight(), filter);
        view = ViewOf(current, target->GetWidth(), target->GetHeight());
    }
    if (TResult r = WriteLevel(*target, view); Failed(r))
        return r;
    if (level >= 0)
        return kResultOk;
    // Each lower level is built from the level just written, not from the source, and written
    // before the next one is made. A failure stops the loop, leaving the remaining levels as they
    // were.
    for (size_t i = 1; i < chain.size(); ++i) {
        const uint32_t w = chain[i]->GetWidth();
        const uint32_t h = chain[i]->GetHeight();
        current = HalfLevel(view, w, h, filter);
        view = ViewOf(current, w, h);
        if (TResult r = WriteLevel(*chain[i], view); Failed(r))
            return r;
    }
    return kResultOk;
}

} // namespace os
