#pragma once
// The vector drawer's glyph cache: the coverage of every glyph drawn,
// keyed by its outline's address, quarter-pixel phase and the drawer's
// settings, so a glyph is scan-converted once and replayed afterwards.
// A glyph keeps its coverage as masks, a byte a pixel per colour plane,
// which the display blends in one pass like an image; one too large for
// masks keeps runs of equal coverage instead. The cache is bounded in runs
// (a mask counting a run per 8 bytes) and glyphs;
// past either bound the glyphs used least recently go, so text animated in
// size or angle keeps memory flat.

#include <array>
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

// A colour plane's coverage over the glyph's box, relative to the glyph's
// pixel: a byte a pixel, 0 where nothing is drawn, else 1 + the coverage
// level (at most 31, as the colour ramps go).
struct TGlyphMask {
    int16_t left = 0, top = 0;
    int32_t width = 0, height = 0;
    uint8_t plane = 0;
    std::vector<uint8_t> cells;
};

// The mask cell of a run's coverage level: 0 for none (255), else 1 + the
// level, at most 32.
inline uint8_t MaskCell(uint8_t level)
{
    const uint8_t cell = uint8_t(level + 1);
    return cell < 32 ? cell : 32;
}

// Calls run(start, end, cell) for each stretch of equal cells other than 0
// in a row of `count` mask cells, left to right (end exclusive).
template <class TRun> void ForEachMaskRun(const uint8_t* cells, int count, TRun&& run)
{
    for (int col = 0; col < count;) {
        int end = col + 1;
        while (end < count && cells[end] == cells[col])
            ++end;
        if (cells[col] != 0)
            run(col, end, cells[col]);
        col = end;
    }
}

// The box of a colour plane's runs, relative to the glyph's pixel (right and
// bottom exclusive); empty while left >= right.
struct TMaskBox {
    int left = 1 << 30, right = -(1 << 30), top = 1 << 30, bottom = -(1 << 30);

    void Add(int start, int end, int row)
    {
        left = left < start ? left : start;
        right = right > end ? right : end;
        top = top < row ? top : row;
        bottom = bottom > row + 1 ? bottom : row + 1;
    }
};

// Masks of zeros over the boxes that are not empty, by plane; none when one
// holds more than TGlyphSpanCache::kMaxMaskCells.
std::vector<TGlyphMask> MakeEmptyMasks(const std::array<TMaskBox, 4>& boxes);

// A glyph keeps its masks or, too large to be worth masks, its runs; a
// glyph without ink has neither.
struct TCachedGlyph {
    std::vector<TCachedSpan> spans;
    std::vector<TGlyphMask> masks;
};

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

    // Masks are made for glyphs whose boxes hold at most this many pixels.
    static constexpr size_t kMaxMaskCells = size_t(1) << 16;

    // A cached glyph, or null; a hit makes it the most recent.
    const TCachedGlyph* Find(const TGlyphKey& key);
    // A new, empty entry for a key that Find did not know, whose runs are to
    // be filled before the next call; Commit takes the glyph's masks (none
    // when it keeps runs) and counts it.
    std::vector<TCachedSpan>& Insert(const TGlyphKey& key);
    // Evicts the least recently used glyphs (never the newest) while over a
    // bound; answers the newest glyph.
    const TCachedGlyph& Commit(std::vector<TGlyphMask> masks);
    void Clear();

    size_t GetGlyphCount() const { return mEntries.size(); }
    size_t GetSpanCount() const { return mSpanCount; }
    // Glyphs inserted since construction: how often a glyph was rasterised.
    uint64_t GetInsertCount() const { return mInserts; }

private:
    struct TEntry {
        TGlyphKey key;
        TCachedGlyph glyph;
        size_t counted = 0;
    };
    struct THash {
        size_t operator()(const TGlyphKey& key) const;
    };

    void EvictOldest();
    // The slot of the recent glyphs a key goes to.
    static size_t RecentSlot(const TGlyphKey& key);

    size_t mMaxSpans;
    size_t mMaxGlyphs;
    size_t mSpanCount = 0;
    uint64_t mInserts = 0;
    // Most recent first.
    std::list<TEntry> mEntries;
    std::unordered_map<TGlyphKey, std::list<TEntry>::iterator, THash> mIndex;
    // Glyphs found or inserted lately, a slot per hash: text repeats a few
    // glyphs, and a slot is cheaper to look in than the index. A slot whose
    // glyph is evicted is emptied.
    static constexpr size_t kRecentSlots = 1024;
    struct TRecent {
        bool used = false;
        std::list<TEntry>::iterator entry;
    };
    std::array<TRecent, kRecentSlots> mRecent{};
};
