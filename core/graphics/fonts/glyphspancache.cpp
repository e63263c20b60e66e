/*
 * Keeps glyphs in least-recently-used order: a list holds the entries most recent first, a map
 * finds a key's list position, and a fixed slot array serves as a faster first look. A glyph is
 * added in two steps. Insert puts an empty entry at the front whose runs the caller fills, and
 * Commit attaches the masks, counts the cost and evicts. Commit works on the front entry, so it
 * must follow its own Insert before any other Insert, or any Find hit, moves another entry to the
 * front.
 */
#include "core/graphics/fonts/glyphspancache.h"

#include <bit>
#include <functional>

std::vector<TGlyphMask> MakeEmptyMasks(const std::array<TMaskBox, 4>& boxes)
{
    std::vector<TGlyphMask> masks;
    for (int plane = 0; plane < 4; ++plane) {
        const TMaskBox& box = boxes[size_t(plane)];
        if (box.left >= box.right)
            continue;
        // Rows a whole number of four cells wide: the display blends four
        // pixels at a time and finishes a row's odd end one by one.
        const size_t width = size_t(box.right - box.left + 3) & ~size_t(3);
        const size_t height = size_t(box.bottom - box.top);
        // An empty result gives up masks for every plane, so the glyph keeps its runs instead.
        if (width * height > TGlyphSpanCache::kMaxMaskCells)
            return {};
        TGlyphMask& mask = masks.emplace_back();
        mask.left = int16_t(box.left);
        mask.top = int16_t(box.top);
        mask.width = int32_t(width);
        mask.height = int32_t(height);
        mask.plane = uint8_t(plane);
        mask.cells.assign(width * height, 0);
    }
    return masks;
}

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
    // Both phases and the slant flag are packed into one word before mixing.
    mix(uint32_t(key.phaseX) | uint32_t(key.phaseY) << 8 | uint32_t(key.slant) << 16);
    for (float f : {key.scaleX, key.scaleY, key.stroke0, key.stroke1, key.cos, key.sin})
        mix(std::bit_cast<uint32_t>(f));
    return h;
}

TGlyphSpanCache::TGlyphSpanCache(size_t maxSpans, size_t maxGlyphs)
    : mMaxSpans(maxSpans), mMaxGlyphs(maxGlyphs)
{
}

size_t TGlyphSpanCache::RecentSlot(const TGlyphKey& key)
{
    // The outline and phase only: quick to make, and text at one size and
    // angle, the usual case, differs in nothing else.
    const uint64_t p = reinterpret_cast<uintptr_t>(key.outline) ^ (uint64_t(key.phaseX) << 56) ^
                       (uint64_t(key.phaseY) << 60);
    // The shift leaves the top 10 bits of the product, 0..1023, so the modulo never changes the
    // value.
    return size_t((p * 0x9E3779B97F4A7C15ull) >> 54) % kRecentSlots;
}

const TCachedGlyph* TGlyphSpanCache::Find(const TGlyphKey& key)
{
    TRecent& recent = mRecent[RecentSlot(key)];
    // A slot can hold a different key that maps to the same slot, so the full key decides a hit.
    if (!recent.used || !(recent.entry->key == key)) {
        auto found = mIndex.find(key);
        if (found == mIndex.end())
            return nullptr;
        recent = TRecent{true, found->second};
    }
    // Splicing moves the node without invalidating iterators, so the map and slots stay correct.
    mEntries.splice(mEntries.begin(), mEntries, recent.entry);
    return &recent.entry->glyph;
}

std::vector<TCachedSpan>& TGlyphSpanCache::Insert(const TGlyphKey& key)
{
    ++mInserts;
    // With a glyph bound of 0, the emptiness check ends the loop and the entry is still added.
    while (!mEntries.empty() && mEntries.size() >= mMaxGlyphs)
        EvictOldest();
    // Counted as 0 until Commit.
    mEntries.push_front(TEntry{key, {}, 0});
    mIndex[key] = mEntries.begin();
    mRecent[RecentSlot(key)] = TRecent{true, mEntries.begin()};
    return mEntries.front().glyph.spans;
}

const TCachedGlyph& TGlyphSpanCache::Commit(std::vector<TGlyphMask> masks)
{
    TEntry& newest = mEntries.front();
    TCachedGlyph& glyph = newest.glyph;
    glyph.masks = std::move(masks);
    size_t count = glyph.spans.size();
    for (const TGlyphMask& mask : glyph.masks)
        count += (mask.cells.size() + sizeof(TCachedSpan) - 1) / sizeof(TCachedSpan);
    // Subtracting the earlier count keeps the total right if an entry is committed twice.
    mSpanCount = mSpanCount - newest.counted + count;
    newest.counted = count;
    // The newest entry survives even when it alone is over the run bound.
    while (mEntries.size() > 1 && mSpanCount > mMaxSpans)
        EvictOldest();
    return glyph;
}

void TGlyphSpanCache::Clear()
{
    mIndex.clear();
    mEntries.clear();
    // The slots' iterators would dangle once the list is cleared.
    mRecent.fill(TRecent{});
    mSpanCount = 0;
}

void TGlyphSpanCache::EvictOldest()
{
    TEntry& oldest = mEntries.back();
    mIndex.erase(oldest.key);
    // The slot is shared with other keys, so it is emptied only when it points at this entry.
    if (TRecent& recent = mRecent[RecentSlot(oldest.key)]; recent.used && &*recent.entry == &oldest)
        recent = TRecent{};
    mSpanCount -= oldest.counted;
    mEntries.pop_back();
}
