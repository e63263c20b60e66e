#include "core/graphics/fonts/glyphspancache.h"

#include <algorithm>
#include <bit>
#include <functional>

namespace {

// One mask per colour plane the runs use, over the box of that plane's runs.
std::vector<TGlyphMask> MakeMasks(const std::vector<TCachedSpan>& spans)
{
    std::vector<TGlyphMask> masks;
    for (uint8_t plane = 0; plane < 4; ++plane) {
        int left = 1 << 30, right = -(1 << 30), top = 1 << 30, bottom = -(1 << 30);
        for (const TCachedSpan& s : spans) {
            if ((s.plane & 3) != plane || s.level == 255 || s.end <= s.start)
                continue;
            left = std::min<int>(left, s.start);
            right = std::max<int>(right, s.end);
            top = std::min<int>(top, s.row);
            bottom = std::max<int>(bottom, s.row + 1);
        }
        if (left >= right)
            continue;
        const size_t width = size_t(right - left), height = size_t(bottom - top);
        if (width * height > TGlyphSpanCache::kMaxMaskCells)
            return {};
        TGlyphMask& mask = masks.emplace_back();
        mask.left = int16_t(left);
        mask.top = int16_t(top);
        mask.width = int32_t(width);
        mask.height = int32_t(height);
        mask.plane = plane;
        mask.cells.assign(width * height, 0);
        for (const TCachedSpan& s : spans) {
            if ((s.plane & 3) != plane || s.level == 255 || s.end <= s.start)
                continue;
            uint8_t* row = mask.cells.data() + size_t(s.row - top) * width;
            std::fill(row + (s.start - left), row + (s.end - left), uint8_t(std::min<int>(s.level, 31) + 1));
        }
    }
    return masks;
}

} // namespace

bool TGlyphKey::operator==(const TGlyphKey& other) const
{
    return outline == other.outline && phaseX == other.phaseX && phaseY == other.phaseY &&
           scaleX == other.scaleX && scaleY == other.scaleY && stroke0 == other.stroke0 &&
           stroke1 == other.stroke1 && slant == other.slant && cos == other.cos && sin == other.sin;
}

size_t TGlyphSpanCache::THash::operator()(const TGlyphKey& key) const
{
    size_t h = std::hash<const void*>()(key.outline);
    auto mix = [&h](uint32_t v) { h = (h ^ v) * 0x100000001B3ull + (h >> 29); };
    mix(uint32_t(key.phaseX) | uint32_t(key.phaseY) << 8 | uint32_t(key.slant) << 16);
    for (float f : {key.scaleX, key.scaleY, key.stroke0, key.stroke1, key.cos, key.sin})
        mix(std::bit_cast<uint32_t>(f));
    return h;
}

TGlyphSpanCache::TGlyphSpanCache(size_t maxSpans, size_t maxGlyphs)
    : mMaxSpans(maxSpans), mMaxGlyphs(maxGlyphs)
{
}

const TCachedGlyph* TGlyphSpanCache::Find(const TGlyphKey& key)
{
    auto found = mIndex.find(key);
    if (found == mIndex.end())
        return nullptr;
    mEntries.splice(mEntries.begin(), mEntries, found->second);
    return &found->second->glyph;
}

std::vector<TCachedSpan>& TGlyphSpanCache::Insert(const TGlyphKey& key)
{
    ++mInserts;
    while (!mEntries.empty() && mEntries.size() >= mMaxGlyphs)
        EvictOldest();
    mEntries.push_front(TEntry{key, {}, 0});
    mIndex[key] = mEntries.begin();
    return mEntries.front().glyph.spans;
}

const TCachedGlyph& TGlyphSpanCache::Commit()
{
    TEntry& newest = mEntries.front();
    TCachedGlyph& glyph = newest.glyph;
    glyph.masks = MakeMasks(glyph.spans);
    size_t count = glyph.spans.size();
    for (const TGlyphMask& mask : glyph.masks)
        count += (mask.cells.size() + sizeof(TCachedSpan) - 1) / sizeof(TCachedSpan);
    mSpanCount = mSpanCount - newest.counted + count;
    newest.counted = count;
    while (mEntries.size() > 1 && mSpanCount > mMaxSpans)
        EvictOldest();
    return glyph;
}

void TGlyphSpanCache::Clear()
{
    mIndex.clear();
    mEntries.clear();
    mSpanCount = 0;
}

void TGlyphSpanCache::EvictOldest()
{
    TEntry& oldest = mEntries.back();
    mIndex.erase(oldest.key);
    mSpanCount -= oldest.counted;
    mEntries.pop_back();
}
