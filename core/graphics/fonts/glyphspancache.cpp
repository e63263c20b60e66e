#include "core/graphics/fonts/glyphspancache.h"

#include <bit>
#include <functional>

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

const std::vector<TCachedSpan>* TGlyphSpanCache::Find(const TGlyphKey& key)
{
    auto found = mIndex.find(key);
    if (found == mIndex.end())
        return nullptr;
    mEntries.splice(mEntries.begin(), mEntries, found->second);
    return &found->second->spans;
}

std::vector<TCachedSpan>& TGlyphSpanCache::Insert(const TGlyphKey& key)
{
    ++mInserts;
    while (!mEntries.empty() && mEntries.size() >= mMaxGlyphs)
        EvictOldest();
    mEntries.push_front(TEntry{key, {}, 0});
    mIndex[key] = mEntries.begin();
    return mEntries.front().spans;
}

void TGlyphSpanCache::Commit()
{
    if (mEntries.empty())
        return;
    TEntry& newest = mEntries.front();
    mSpanCount += newest.spans.size() - newest.counted;
    newest.counted = newest.spans.size();
    while (mEntries.size() > 1 && mSpanCount > mMaxSpans)
        EvictOldest();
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
