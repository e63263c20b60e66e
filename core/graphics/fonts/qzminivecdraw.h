#pragma once
// The vector shape drawer: draws glyph outlines (outlinecommands.h) with
// 16-level antialiasing in software. An outline becomes polygon edges,
// which are scan-converted at four sub-scanlines per pixel row and quarter
// pixels across; each run of pixels of equal coverage comes out as one
// horizontal line whose colour's alpha follows the coverage. The lines go
// to the screen (or the current render target) as batched line lists, or
// are blended in software into a locked texture. Each glyph is rasterised
// once per size, transform and quarter-pixel phase; it is drawn, then and
// later, from the glyph cache in the current colours. Where calibration
// found that lines light exactly their runs and the device takes them, a
// glyph goes to the screen as its coverage masks (or, too large for masks,
// its runs), batched, and the device blends them as the lines would have
// been drawn, without a line set-up per run.
//
// Colours: palette entries 0..255; entry 255 draws stroke 0, 254 stroke 1,
// 1 the text colour. A glyph shows at most four colours, one per coverage
// plane (255, 254, 1, and whichever other entry was set last).
//
// Use per piece of text: DrawTo (origin and target), then per glyph the
// settings below, SetPaletteColour and AddGlyph, then Flush. Main thread
// only; the text renderer sets the public settings directly.

#include "core/graphics/display/vertexsource.h"
#include "core/graphics/fonts/glyphspancache.h"
#include "core/os/display/device.h"
#include "core/platform/color.h"

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class TTexture;
class TVecDrawDevice;

class TQzMiniVecDraw {
public:
    static constexpr int kCells = 3200;
    static constexpr int kMaxVertices = 256;
    // Runs, and glyph masks, gathered before they go to the device in one
    // call.
    static constexpr int kMaxRuns = 1024;
    static constexpr int kMaxMasks = 256;
    // Edges one glyph may have; an outline that makes more is drawn with
    // the first of them. Ordinary glyphs, strokes included, stay far below.
    static constexpr size_t kMaxEdges = 16384;

    // The work of the last glyph rasterised: edges added, whether the
    // outline made more than kMaxEdges, and the moves spent keeping the
    // active edges in order.
    struct TGlyphWork {
        size_t edges = 0;
        bool overflowed = false;
        size_t steps = 0;
    };

    // Lines go to `device` (not owned; null: the draw state).
    explicit TQzMiniVecDraw(TVecDrawDevice* device = nullptr);
    virtual ~TQzMiniVecDraw();
    TQzMiniVecDraw(const TQzMiniVecDraw&) = delete;
    TQzMiniVecDraw& operator=(const TQzMiniVecDraw&) = delete;

    // Finds the line end offsets that make a run light exactly its pixels
    // on the present device (qzminivecdrawcalibrate.cpp). Once, right after
    // construction on the first display set-up.
    void Calibrate();
    // Start x offset a / 4 - 1, end x offset b / 4 - 1, y offset c / 4.
    void SetLineOffsets(int a, int b, int c);
    float GetStartOffset() const { return mStartOffset; }
    float GetEndOffset() const { return mEndOffset; }
    float GetYOffset() const { return mYOffset; }
    // 256, or 64 where large batches lost lines in calibration.
    int GetVertexCapacity() const { return mVertexCapacity; }

    // Entry n (clamped to 0..255) takes the colour with its alpha times
    // `alphaFactor`.
    void SetPaletteColour(int n, const TColor& colour, float alphaFactor);
    // Sets the origin (whole pixels, held a billion either way, plus a
    // quarter-pixel phase) and the target: null draws lines on the screen
    // or the current render target; a texture is locked and blended into
    // until Flush or the next target. A texture that does not lock drops
    // what is drawn for it. True.
    bool DrawTo(float x, float y, const std::shared_ptr<TTexture>& target);
    // Draws the outline (a stream ending with command 8) with its origin
    // (x, y) quarter pixels from the DrawTo origin (held 2^30 quarters
    // either way), under the settings.
    void AddGlyph(const uint8_t* outline, int x, int y);
    // Draws what is batched; unlocks a target texture (and has the windows
    // redrawn) and forgets it.
    void Flush();

    // Forgets every cached glyph, and the edges kept of recent outlines:
    // their outlines are about to be freed. Masks waiting to be drawn read
    // the cache: they are drawn first.
    void ClearGlyphCache()
    {
        FlushMasks();
        mCache.Clear();
        ForgetEdges();
    }
    // Bounds the glyph cache anew (runs, glyphs); forgets what it holds.
    void SetGlyphCacheBounds(size_t maxSpans, size_t maxGlyphs)
    {
        FlushMasks();
        mCache = TGlyphSpanCache(maxSpans, maxGlyphs);
        ForgetEdges();
    }
    const TGlyphSpanCache& GetGlyphCache() const { return mCache; }
    const TGlyphWork& GetLastGlyphWork() const { return mWork; }

    // Calibration helpers. ReadPixel: red, green and blue of a pixel of the
    // locked target (0 outside it or without one). DrawTestRun: a run from
    // quarter x0 to quarter x1 (inclusive) on quarter row y, in the shades
    // of the current palette entry; only while calibrating.
    uint32_t ReadPixel(uint32_t x, uint32_t y) const;
    void DrawTestRun(int x0, int x1, int y);

    // Settings for the glyphs added next. Scale: font units to quarter
    // pixels. Rotation as cosine and sine. Stroke half-widths in pixels (0:
    // none; stroke 1 only with stroke 0). Slant: x moves left by y / 3.
    float mScaleX = 1.0f;
    float mScaleY = 1.0f;
    float mCos = 1.0f;
    float mSin = 0.0f;
    float mStrokeWidth[2] = {0.0f, 0.0f};
    bool mSlant = false;
    // Into a target: copy colour and alpha, or accumulate alpha; neither
    // blends over the target's colour and keeps its alpha.
    bool mCopyToTarget = false;
    bool mAccumulateAlpha = false;

private:
    struct TEdge {
        float x0, y0, x1, y1;
        int nextInBucket;
        uint8_t style;
        uint8_t group;
    };
    // An edge crossing the sub-scanline being converted.
    struct TActiveEdge {
        float x;
        float step;
        float y1;
        uint8_t style;
        uint8_t group;
    };

    // qzminivecdrawscan.cpp
    // Empties the edges and sizes the buckets for the settings.
    void BeginEdges();
    // The edges of an outline under the settings (a key without phase), if
    // kept from lately; and keeping them after Interpret.
    bool ReuseEdges(const TGlyphKey& shape);
    void KeepEdges(const TGlyphKey& shape);
    static size_t EdgeSetSlot(const TGlyphKey& shape);
    void ForgetEdges()
    {
        for (TEdgeSet& set : mEdgeSets)
            set = TEdgeSet();
    }
    void Interpret(const uint8_t* outline);
    void AddSegment(float ax, float ay, float bx, float by, int fill, int line, int group);
    void AddStroke(float ax, float ay, float bx, float by, int stroke);
    void AddEdge(float x0, float y0, float x1, float y1, int fill, int line, int group);
    void ScanConvert(int p, int gy);
    template <bool kOneFillGroup, bool kInside>
    void WalkActive(const TActiveEdge* begin, const TActiveEdge* end);
    template <bool kInside> void WalkPairs(uint8_t style, const TActiveEdge* begin, const TActiveEdge* end);
    void EmitRows(int gy);
    // The masks of the glyph just rasterised, from the rows EmitRows kept;
    // or, where they would be too large, its runs (into mRecorded).
    std::vector<TGlyphMask> MakeRecordedMasks() const;
    void MakeRecordedRuns();

    void EmitLine(int x0, int x1, int row, uint32_t colour);
    void AddLine(int x0, int x1, int row, uint32_t colour);
    void FlushRuns();
    void FlushMasks();
    void FlushLines();
    // Draws a glyph from the cache: its masks where the device takes them
    // (batched), else its runs.
    void DrawGlyph(const TCachedGlyph& glyph, int gy);
    void ReplaySpans(const std::vector<TCachedSpan>& spans, int gy);
    // The masks' runs as lines, in the order the runs were found: row by
    // row, each row plane by plane.
    void ReplayMasks(const std::vector<TGlyphMask>& masks, int gy);
    void FlushVertices();
    void BlendIntoTarget();
    void ReleaseTarget();
    // qzminivecdrawcalibrate.cpp: draws and reads back the test patterns;
    // the winning pattern or -1, and how many lit nothing.
    int RunTestPatterns(int& empty);

    TVecDrawDevice& mDevice;
    // The bucket range of a set of edges and their leftmost and rightmost
    // quarter x.
    struct TEdgeBounds {
        int lowestBucket = 0;
        int highestBucket = 0;
        float left = 0;
        float right = 0;
    };
    // Those of the current edges.
    TEdgeBounds mBounds;
    // The bucket of scanline 0.
    int mBucketOffset = 0;
    // Buckets the current outline may use.
    int mBucketRange = 0;
    // The first sub-scanline of the bucket range and the one past its end.
    float mTopSubScanline = 0;
    float mBottomSubScanline = 0;
    int mVertexCapacity = kMaxVertices;
    std::array<TVectorVertex, kMaxVertices> mVertices{};
    TVertexSource mSource;
    int mVertexCount = 0;
    // Runs for the screen, drawn as runs of pixels where the device can and
    // calibration showed that lines light exactly their runs.
    std::array<os::TColourRun, kMaxRuns> mRuns{};
    int mRunCount = 0;
    bool mExactLines = false;
    // Glyph masks for the screen, drawn by the device in one pass each, with
    // copies of the ramps they were added with (a plane's copy is made again
    // only after its ramp changed). Only runs or only masks wait at a time.
    std::array<os::TColourMask, kMaxMasks> mMasks{};
    int mMaskCount = 0;
    std::array<std::array<uint32_t, 32>, kMaxMasks> mMaskRamps{};
    int mMaskRampCount = 0;
    std::array<int, 4> mRampCopy{-1, -1, -1, -1};
    int mCurrentEntry = 0;
    // Four shades per entry (17, 40, 73 and 128 / 256 of its alpha), for
    // the calibration's test runs.
    std::array<std::array<uint32_t, 4>, 256> mShades{};
    std::vector<TEdge> mEdges;
    std::vector<int> mBuckets;
    // Whether the outline last interpreted set palette colours.
    bool mOutlineColours = false;
    // The edges of outlines interpreted lately, a slot per hash of their
    // outline and scale, with the first edge of each bucket they use and
    // what Interpret found of them: the four phases of a glyph share them.
    // Up to 1.5 MB, outlined glyphs included; some 80 KB for plain text.
    struct TEdgeSet {
        bool used = false;
        TGlyphKey key;
        std::vector<TEdge> edges;
        std::vector<std::pair<int, int>> heads;
        TEdgeBounds bounds;
        int group = 2;
        bool overflowed = false;
    };
    static constexpr size_t kEdgeSets = 64;
    static constexpr size_t kMaxKeptEdges = 1024;
    std::array<TEdgeSet, kEdgeSets> mEdgeSets{};
    // Room for the edges crossing the current sub-scanline, by x; the
    // edges starting on it; and the merge of the two.
    std::vector<TActiveEdge> mActive;
    std::vector<TActiveEdge> mIncoming;
    std::vector<TActiveEdge> mMerged;
    TGlyphWork mWork;
    int mOriginX = 0;
    int mOriginY = 0;
    int mPhaseX = 0;
    int mPhaseY = 0;
    int mGlyphX = 0;
    int mGroup = 2;
    // Coverage differences per colour plane, one cell per pixel plus one,
    // and fifteen more, always zero, that rows are summed sixteen at a time.
    static constexpr size_t kCoverageCells = kCells + 16;
    std::array<std::array<uint8_t, kCoverageCells>, 4> mCoverage{};
    int mLowestCell = kCells - 1;
    int mHighestCell = 0;
    int mCurrentRow = 0;
    // The colour of each coverage level, per plane.
    std::array<std::array<uint32_t, 32>, 4> mRamps{};
    std::array<int, 256> mPlaneOfEntry{};
    int mCurrentPlane = 2;
    std::array<bool, 4> mDirty{};
    TGlyphSpanCache mCache;
    // The runs of a glyph too large for masks; kept for its capacity.
    std::vector<TCachedSpan> mRecorded;
    // The mask cells of the glyph being rasterised, a row at a time from
    // the row's lowest cell (row relative to the glyph, cells relative to
    // its pixel), and the box of each plane's coverage.
    struct TMaskRow {
        int row;
        int left;
        int count;
        size_t offset;
        uint8_t plane;
    };
    std::vector<TMaskRow> mMaskRows;
    std::vector<uint8_t> mMaskBytes;
    size_t mMaskBytesUsed = 0;
    std::array<TMaskBox, 4> mMaskBoxes{};
    bool mCalibrating = false;
    float mStartOffset = 0.25f;
    float mEndOffset = 0.25f;
    float mYOffset = 0.25f;
    std::shared_ptr<TTexture> mTarget;
    uint8_t* mTargetPixels = nullptr;
    int mTargetWidth = 0;
    int mTargetHeight = 0;
    int mTargetPitch = 0;
};
