/*
 * Moves pixels between surface rows for fills and copies. FillPixels clips to the destination,
 * builds one row of the packed pixel and copies it into each row of the rectangle. CopyPixels
 * picks one of three paths: a row memmove when size and format match, a raw nearest-pixel stretch
 * when only the format matches, and a conversion through 32-bit A8R8G8B8 values read and written
 * by the surfaces' codecs. The stretch and conversion paths gather the whole source rectangle
 * before writing anything.
 */
#include "core/os/display/blitter.h"

#include "core/os/display/surface.h"

#include <cstring>
#include <vector>

namespace os {

void FillPixels(TSurface& dst, const TPixelRect& rect, uint32_t raw)
{
    const TPixelRect r = rect.Intersect(dst.Bounds());
    if (r.IsEmpty())
        return;
    const uint32_t bytes = dst.GetFormat().BytesPerPixel();
    uint8_t pixel[4];
    // The first BytesPerPixel bytes of raw in memory order are used, so on a little-endian host a
    // 16-bit format takes the low half.
    std::memcpy(pixel, &raw, 4);
    // One prepared row lets each destination row be written with a single memcpy.
    std::vector<uint8_t> row(size_t(r.Width()) * bytes);
    for (size_t i = 0; i < row.size(); i += bytes)
        std::memcpy(row.data() + i, pixel, bytes);
    for (int32_t y = r.top; y < r.bottom; ++y)
        std::memcpy(dst.Row(uint32_t(y)) + size_t(r.left) * bytes, row.data(), row.size());
}

TResult CopyPixels(TSurface& dst, const TPixelRect& d, const TSurface& src, const TPixelRect& s)
{
    if (d.IsEmpty() || s.IsEmpty())
        return kResultOk;
    const TPixelFormat& df = dst.GetFormat();
    const TPixelFormat& sf = src.GetFormat();
    const bool stretch = d.Width() != s.Width() || d.Height() != s.Height();
    // Depth surfaces never convert or stretch; they copy only into the same depth format.
    if (df.IsDepth() || sf.IsDepth()) {
        if (df != sf || stretch)
            return kResultUnsupported;
    } else if (!IsSupportedColorFormat(df) || !IsSupportedColorFormat(sf)) {
        return kResultUnsupported;
    }

    const uint32_t db = df.BytesPerPixel();
    const uint32_t sb = sf.BytesPerPixel();
    if (!stretch && df == sf) {
        const size_t rowBytes = size_t(d.Width()) * db;
        // Within one surface, copying to a lower destination walks rows bottom up, so no source
        // row is overwritten before it is read; memmove handles overlap within a row.
        const bool upwards = &dst == &src && d.top > s.top;
        for (int32_t i = 0; i < d.Height(); ++i) {
            const int32_t k = upwards ? d.Height() - 1 - i : i;
            std::memmove(dst.Row(uint32_t(d.top + k)) + size_t(d.left) * db,
                         src.Row(uint32_t(s.top + k)) + size_t(s.left) * sb, rowBytes);
        }
        return kResultOk;
    }

    if (df == sf) {
        // Same format, stretched: raw pixels, so X bytes travel unchanged.
        std::vector<uint8_t> all(size_t(s.Width()) * size_t(s.Height()) * sb);
        for (int32_t y = 0; y < s.Height(); ++y)
            std::memcpy(all.data() + size_t(y) * size_t(s.Width()) * sb,
                        src.Row(uint32_t(s.top + y)) + size_t(s.left) * sb, size_t(s.Width()) * sb);
        for (int32_t y = 0; y < d.Height(); ++y) {
            // Centre sampling: sy = floor((2y + 1) * sh / (2 * dh)). Halving 4 source rows into 2
            // gives y = 0 -> row 1 and y = 1 -> row 3.
            const int64_t sy = (int64_t(2 * y + 1) * s.Height()) / (2 * int64_t(d.Height()));
            const uint8_t* srow = all.data() + size_t(sy) * size_t(s.Width()) * sb;
            uint8_t* drow = dst.Row(uint32_t(d.top + y)) + size_t(d.left) * db;
            for (int32_t x = 0; x < d.Width(); ++x) {
                const int64_t sx = (int64_t(2 * x + 1) * s.Width()) / (2 * int64_t(d.Width()));
                std::memcpy(drow + size_t(x) * db, srow + size_t(sx) * sb, db);
            }
        }
        return kResultOk;
    }

    // Converted: gather each source row into A8R8G8B8 first, so
    // a copy within one surface reads the rows before it overwrites them.
    const TPixelCodec& dc = dst.Codec();
    const TPixelCodec& sc = src.Codec();
    std::vector<uint32_t> all(size_t(s.Width()) * size_t(s.Height()));
    for (int32_t y = 0; y < s.Height(); ++y)
        sc.ReadSpan(src.Row(uint32_t(s.top + y)) + size_t(s.left) * sb,
                    all.data() + size_t(y) * size_t(s.Width()), s.Width());
    // One converted row is reused for every destination row and handed to the codec in one span.
    std::vector<uint32_t> out(size_t(d.Width()));
    for (int32_t y = 0; y < d.Height(); ++y) {
        // Sample the source at the destination pixel's centre.
        const int64_t sy = (int64_t(2 * y + 1) * s.Height()) / (2 * int64_t(d.Height()));
        const uint32_t* srow = all.data() + size_t(sy) * size_t(s.Width());
        for (int32_t x = 0; x < d.Width(); ++x) {
            const int64_t sx = (int64_t(2 * x + 1) * s.Width()) / (2 * int64_t(d.Width()));
            out[size_t(x)] = srow[sx];
        }
        dc.WriteSpan(dst.Row(uint32_t(d.top + y)) + size_t(d.left) * db, out.data(), d.Width());
    }
    return kResultOk;
}

} // namespace os
