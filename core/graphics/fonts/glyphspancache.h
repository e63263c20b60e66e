#pragma once
// The vector drawer's glyph cache: the coverage runs of every glyph drawn,
// keyed by its outline's address, quarter-pixel phase and the drawer's
// settings, so a glyph is scan-converted once and replayed afterwards.
// The cache is bounded in runs and glyphs; past either bound the glyphs
// used least recently go, so text animated in size or angle keeps memory
// flat.

#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

// One run of a rasterised glyph: cells relative to the glyph's pixel x (end
// exclusive), the pixel row relative to the glyph's row, the coverage level
// (0..15, coverage in sixteenths minus one) and the colour plane.
struct TCachedSpan {
    int16_t start;
    int16_t end;
    int16_t row;
    uint8_t level;
    uint8_t plane;
};
static_assert(sizeof(TCachedSpan) == 8);

// Compared field by field; the drawer makes keys of finite settings only.
struct TGlyphKey {
    const uint8_t* outline = nullptr;
    uint8_t phaseX = 0;
    uint8_t phaseY = 0;
    float scaleX = 0, scaleY = 0;
    float stroke0 = 0, stroke1 = 0;
    bool slant = false;
    float cos = 0, sin = 0;

    bool operator==(const TGlyphKey& other) const;
};

class TGlyphSpanCache {
public:
    static constexpr size_t kDefaultMaxSpans = size_t(1) << 20;
    static constexpr size_t kDefaultMaxGlyphs = 16384;

    explicit TGlyphSpanCache(size_t maxSpans = kDefaultMaxSpans, size_t maxGlyphs = kDefaultMaxGlyphs);

    // The runs of a cached glyph, or null; a hit makes it the most recent.
    const std::vector<TCachedSpan>* Find(const TGlyphKey& key);
    // A new, empty entry for a key that Find did not know, to be filled
    // before the next call; Commit counts what it holds.
    std::vector<TCachedSpan>& Insert(const TGlyphKey& key);
    // Evicts the least recently used glyphs (never the newest) while over a
    // bound.
    void Commit();
    void Clear();

    size_t GetGlyphCount() const { return mEntries.size(); }
    size_t GetSpanCount() const { return mSpanCount; }
    // Glyphs inserted since construction: how often a glyph was rasterised.
    uint64_t GetInsertCount() const { return mInserts; }

private:
    struct TEntry {
        TGlyphKey key;
        std::vector<TCachedSpan> spans;
        size_t counted = 0;
    };
    struct THash {
        size_t operator()(const TGlyphKey& key) const;
    };

    void EvictOldest();

    size_t mMaxSpans;
    size_t mMaxGlyphs;
    size_t mSpanCount = 0;
    uint64_t mInserts = 0;
    // Most recent first.
    std::list<TEntry> mEntries;
    std::unordered_map<TGlyphKey, std::list<TEntry>::iterator, THash> mIndex;
};
