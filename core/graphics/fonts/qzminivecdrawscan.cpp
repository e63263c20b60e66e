// Outline interpretation and scan conversion of the vector drawer.
//
// The interpreter walks the command stream and turns every segment (curves
// as three chords) into edges, already slanted, scaled to quarter pixels
// and rotated, with y0 <= y1. Edges carry a group: 0 and 1 are the two
// strokes, each segment's stroke a pointed hexagon around it, filled by a
// winding count; 2 and 3 are fill groups, filled even-odd. Each edge is
// filed in the bucket of the sub-scanline it starts on. The edges do not
// depend on the glyph's quarter-pixel phase, so those of the outlines
// interpreted lately are kept for their other phases.
//
// The converter then steps through the sub-scanlines (four per pixel row)
// with an active edge list kept sorted by x. A sub-scanline y counts the
// edges with y0 <= y < y1, as a span counts the quarters from its start up
// to (not including) its end, so a shape on whole pixels covers exactly
// its pixels. Walking the list left to right, the colour at
// each point is the entry of the highest group that is filled there; each
// stretch of one colour becomes a span in quarter pixels, which adds its
// coverage to the colour's plane row as four differences (first and last
// cell, each followed by its neighbour), so a span costs the same whatever
// its length. After the fourth sub-scanline of a pixel row the running sum
// of each plane's row gives every pixel's coverage in sixteenths, kept as
// the row of the plane's mask (or, for a glyph too large for masks, made
// into runs of equal coverage) for the glyph cache, from which the glyph
// is then drawn; the row is cleared on the way.

#include "core/graphics/fonts/qzminivecdraw.h"

#include "core/graphics/fonts/outlinecommands.h"
#include "core/platform/intrange.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Cells left of the glyph's pixel: cell c is pixel glyph x + c - 1600.
constexpr int kCellOrigin = 1600;
// Quarter-pixel offset of cell 0.
constexpr int kQuarterOrigin = 4 * kCellOrigin;
// Buckets per unit of vertical scale, and the largest scale they follow;
// beyond it outlines are cut at the bucket range instead of growing it.
constexpr int kBucketsPerScale = 1024;
constexpr int kMaxBucketScale = 1024;

// Spans are cut to the coverage row, so edges beyond this many quarter
// pixels either way bound them alike; held there, x stays inside int
// however wide a stroke or large a scale made it.
constexpr float kFarQuarters = float(1 << 24);

// Edges starting on one sub-scanline that an insertion sort still orders
// faster than a merge sort.
constexpr size_t kInsertionSortMax = 32;

// kInside: v is known to be finite and near the coverage row.
template <bool kInside> int RoundHalfAway(float v)
{
    if constexpr (!kInside) {
        if (!(v > -kFarQuarters))
            return -(1 << 24);
        if (v > kFarQuarters)
            return 1 << 24;
    }
    return int(v < 0 ? v - 0.5f : v + 0.5f);
}

// std::ceil as an int for values inside the bucket range, without the
// library call.
int CeilToInt(float v)
{
    const int i = int(v);
    return i + (float(i) < v ? 1 : 0);
}

} // namespace

void TQzMiniVecDraw::BeginEdges()
{
    const int needed =
        std::clamp(TruncateToInt(std::fabs(mScaleY) + 1.0f), 1, kMaxBucketScale) * kBucketsPerScale;
    if (needed > int(mBuckets.size())) {
        size_t count = mBuckets.size();
        while (count < size_t(needed))
            count *= 2;
        mBuckets.assign(count, -1);
    }
    mEdges.clear();
    mWork = TGlyphWork();
    mBucketRange = needed;
    mBucketOffset = needed / 2;
    mTopSubScanline = float(-mBucketOffset);
    mBottomSubScanline = float(mBucketRange - mBucketOffset);
    mBounds = TEdgeBounds{99999, -99999, kFarQuarters, -kFarQuarters};
    SetPaletteColour(0, TColor(0, 0, 0, 0), 1.0f);
    mGroup = 2;
}

bool TQzMiniVecDraw::ReuseEdges(const TGlyphKey& shape)
{
    TEdgeSet& set = mEdgeSets[EdgeSetSlot(shape)];
    if (!set.used || !(set.key == shape))
        return false;
    BeginEdges();
    mEdges.assign(set.edges.begin(), set.edges.end());
    for (const auto& [bucket, first] : set.heads)
        mBuckets[size_t(bucket)] = first;
    mBounds = set.bounds;
    mGroup = set.group;
    mWork.overflowed = set.overflowed;
    return true;
}

void TQzMiniVecDraw::KeepEdges(const TGlyphKey& shape)
{
    TEdgeSet& set = mEdgeSets[EdgeSetSlot(shape)];
    set.used = false;
    // Outlines that set colours are interpreted each time for the colours'
    // sake; very large ones are not worth the memory.
    if (mOutlineColours || mEdges.size() > kMaxKeptEdges)
        return;
    set.used = true;
    set.key = shape;
    set.edges.assign(mEdges.begin(), mEdges.end());
    set.heads.clear();
    for (int bucket = mBounds.lowestBucket; bucket <= mBounds.highestBucket; ++bucket)
        if (mBuckets[size_t(bucket)] >= 0)
            set.heads.emplace_back(bucket, mBuckets[size_t(bucket)]);
    set.bounds = mBounds;
    set.group = mGroup;
    set.overflowed = mWork.overflowed;
}

size_t TQzMiniVecDraw::EdgeSetSlot(const TGlyphKey& shape)
{
    const uint64_t mixed = uint64_t(reinterpret_cast<uintptr_t>(shape.outline)) ^
                           uint64_t(std::bit_cast<uint32_t>(shape.scaleY)) << 20;
    return size_t((mixed * 0x9E3779B97F4A7C15ull) >> 58) % kEdgeSets;
}

void TQzMiniVecDraw::Interpret(const uint8_t* outline)
{
    BeginEdges();
    mOutlineColours = false;
    int fill = 0, line = 0, base = 0, defined = 0;
    float x = 0, y = 0;
    auto value = [](const uint8_t* p) { return float(ReadOutlineValue(p)) / 128.0f; };
    auto entry = [&base](uint8_t n) { return n == 0 ? 0 : std::min(n + base, 255); };
    for (const uint8_t* p = outline;;) {
        const uint8_t command = *p;
        const int operands = OutlineOperandBytes(command);
        // Bytes that are no command end the outline rather than be skipped
        // into the unknown.
        if (operands < 0 || command == kOutlineEnd || mWork.overflowed)
            return;
        const uint8_t* a = p + 1;
        p += 1 + operands;
        switch (command) {
        case kOutlineNewGroup:
            // Style state exists for groups 0 to 3: further groups join 3.
            mGroup = std::min(mGroup + 1, 3);
            base = defined;
            fill = line = 0;
            break;
        case kOutlineFill:
            fill = entry(a[0]);
            break;
        case kOutlineLine:
            line = entry(a[0]);
            break;
        case kOutlineMoveTo:
            x = value(a);
            y = value(a + 2);
            break;
        case kOutlineLineTo:
            AddSegment(x, y, value(a), value(a + 2), fill, line, mGroup);
            x = value(a);
            y = value(a + 2);
            break;
        case kOutlineCurveTo: {
            const float cx = value(a), cy = value(a + 2), ex = value(a + 4), ey = value(a + 6);
            const float sx = x, sy = y;
            for (int i = 1; i <= 3; ++i) {
                const float t = float(i) / 3.0f;
                const float nx = sx + t * 2.0f * (cx - sx) + t * t * (sx - 2.0f * cx + ex);
                const float ny = sy + t * 2.0f * (cy - sy) + t * t * (sy - 2.0f * cy + ey);
                AddSegment(x, y, nx, ny, fill, line, mGroup);
                x = nx;
                y = ny;
            }
            break;
        }
        case kOutlineColour: {
            mOutlineColours = true;
            defined = std::min(defined + 1, 255);
            TColor colour;
            SetColorBytes(colour, a[0], a[1], a[2], 255);
            SetPaletteColour(defined, colour, 1.0f);
            break;
        }
        default:
            break;
        }
    }
}

void TQzMiniVecDraw::AddSegment(float ax, float ay, float bx, float by, int fill, int line, int group)
{
    for (int i = 0; i < 2 && mStrokeWidth[i] != 0; ++i)
        AddStroke(ax, ay, bx, by, i);
    AddEdge(ax, ay, bx, by, fill, line, group);
}

void TQzMiniVecDraw::AddStroke(float ax, float ay, float bx, float by, int stroke)
{
    const float dx = bx - ax, dy = by - ay;
    const float length = std::sqrt(dx * dx + dy * dy);
    // A segment without length has no direction to stroke across.
    if (length == 0)
        return;
    const float t = 4.0f * mStrokeWidth[stroke];
    const float ux = t / mScaleX * dx / length;
    const float uy = t / mScaleY * dy / length;
    const float px[6] = {ax + uy, ax - ux, ax - uy, bx - uy, bx + ux, bx + uy};
    const float py[6] = {ay - ux, ay - uy, ay + ux, by + ux, by + uy, by - ux};
    for (int k = 0; k < 6; ++k)
        AddEdge(px[k], py[k], px[(k + 1) % 6], py[(k + 1) % 6], 1, 0, stroke);
}

void TQzMiniVecDraw::AddEdge(float x0, float y0, float x1, float y1, int fill, int line, int group)
{
    if (mSlant) {
        x0 -= y0 / 3.0f;
        x1 -= y1 / 3.0f;
    }
    x0 *= mScaleX;
    y0 *= mScaleY;
    x1 *= mScaleX;
    y1 *= mScaleY;
    if (mSin != 0) {
        const float rx0 = x0 * mCos - y0 * mSin, ry0 = x0 * mSin + y0 * mCos;
        const float rx1 = x1 * mCos - y1 * mSin, ry1 = x1 * mSin + y1 * mCos;
        x0 = rx0, y0 = ry0, x1 = rx1, y1 = ry1;
    }
    // Zero times each is zero only where all four are finite (infinity or
    // NaN times zero is NaN): one test instead of four.
    if (!(x0 * 0.0f + y0 * 0.0f + x1 * 0.0f + y1 * 0.0f == 0.0f))
        return;
    const bool swapped = y0 > y1;
    if (swapped) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    uint8_t style = uint8_t(fill != 0 ? fill : line);
    if (group < 2 && !swapped)
        style = 0;
    // Only sub-scanlines inside the bucket range are converted: the edge is
    // cut to them, and dropped when it crosses none.
    const float top = mTopSubScanline, bottom = mBottomSubScanline;
    if (y1 <= top || y0 >= bottom)
        return;
    if (y0 < top || y1 > bottom) {
        const float slope = (x1 - x0) / (y1 - y0);
        if (y0 < top) {
            x0 += slope * (top - y0);
            y0 = top;
        }
        if (y1 > bottom) {
            x1 -= slope * (y1 - bottom);
            y1 = bottom;
        }
    }
    // The sub-scanlines from the first at or below y0 to the last above y1.
    const int s0 = CeilToInt(y0);
    const int s1 = CeilToInt(y1) - 1;
    if (s1 < s0)
        return;
    if (mEdges.size() >= kMaxEdges) {
        mWork.overflowed = true;
        return;
    }
    const int bucket = s0 + mBucketOffset;
    mBounds.left = std::min(mBounds.left, std::min(x0, x1));
    mBounds.right = std::max(mBounds.right, std::max(x0, x1));
    mEdges.push_back(TEdge{x0, y0, x1, y1, mBuckets[size_t(bucket)], style, uint8_t(group)});
    mBuckets[size_t(bucket)] = int(mEdges.size()) - 1;
    mBounds.lowestBucket = std::min(mBounds.lowestBucket, bucket);
    mBounds.highestBucket = std::max(mBounds.highestBucket, s1 + mBucketOffset);
}

namespace {

// The coverage row a walk adds its spans to, and the cells they reached,
// kept in locals while it runs: stores to the row's bytes could alias any
// member, which would otherwise be read again after each of them.
struct TSpanSink {
    uint8_t* row;
    int lowest;
    int highest;
    bool dirty;
};

// Inlined: it runs for every span of every sub-scanline. Spans run left to
// right (xs < xe); inside the row they need no cutting.
template <bool kInside> [[gnu::always_inline]] inline void AccumulateSpan(TSpanSink& sink, int xs, int xe)
{
    constexpr int kCells = TQzMiniVecDraw::kCells;
    const int a = xs + kQuarterOrigin;
    const int e = xe + kQuarterOrigin;
    uint8_t* row = sink.row;
    sink.dirty = true;
    int first = a >> 2, last = e >> 2, from = a & 3, to = e & 3;
    if constexpr (!kInside) {
        first = std::max(first, 0);
        last = std::min(last, kCells - 1);
        if (last < 0 || first >= kCells || first > last)
            return;
        // Quarters outside the row are cut off at its ends.
        from = a < 0 ? 0 : from;
        to = e >> 2 >= kCells ? 4 : to;
    }
    sink.lowest = std::min(sink.lowest, first);
    sink.highest = std::max(sink.highest, last);
    row[first] = uint8_t(row[first] + 4 - from);
    row[first + 1] = uint8_t(row[first + 1] + from);
    row[last] = uint8_t(row[last] + to - 4);
    row[last + 1] = uint8_t(row[last + 1] - to);
}

} // namespace

// Walks the active edges left to right and adds each stretch of one colour
// as a span; kOneFillGroup: every edge is of fill group 2.
template <bool kOneFillGroup, bool kInside>
[[gnu::always_inline]] inline void TQzMiniVecDraw::WalkActive(const TActiveEdge* begin,
                                                              const TActiveEdge* end)
{
    int slots[4] = {0, 0, 0, 0};
    int winding[2] = {0, 0};
    int start = 0, stop = 0;
    int entry = mCurrentEntry;
    int plane = mCurrentPlane;
    TSpanSink sink{mCoverage[size_t(plane)].data(), mLowestCell, mHighestCell, false};
    for (const TActiveEdge* edge = begin; edge != end; ++edge) {
        const TActiveEdge& e = *edge;
        int w = 0;
        if constexpr (kOneFillGroup) {
            w = slots[2];
        } else {
            for (int g = mGroup; g >= 0 && w == 0; --g)
                w = slots[g];
        }
        const int x = RoundHalfAway<kInside>(e.x);
        if (w == 0) {
            if (start != stop)
                AccumulateSpan<kInside>(sink, start, stop);
            start = stop = x;
        } else {
            if (w != entry) {
                if (start != stop)
                    AccumulateSpan<kInside>(sink, start, stop);
                start = stop;
                entry = w;
                if (sink.dirty)
                    mDirty[size_t(plane)] = true;
                plane = mPlaneOfEntry[size_t(w)];
                sink.row = mCoverage[size_t(plane)].data();
                sink.dirty = false;
            }
            stop = x;
        }
        if constexpr (kOneFillGroup) {
            slots[2] = slots[2] == e.style ? 0 : e.style;
        } else if (e.group < 2) {
            winding[e.group] += e.style == 1 ? 1 : -1;
            slots[e.group] = winding[e.group] != 0 ? 255 - e.group : 0;
        } else {
            slots[e.group] = slots[e.group] == e.style ? 0 : e.style;
        }
    }
    if (start != stop)
        AccumulateSpan<kInside>(sink, start, stop);
    if (sink.dirty)
        mDirty[size_t(plane)] = true;
    mCurrentEntry = entry;
    mCurrentPlane = plane;
    mLowestCell = sink.lowest;
    mHighestCell = sink.highest;
}

// The walk of a glyph whose edges all toggle one fill group with one
// palette entry, `style`: the edges pair up, each pair a span.
template <bool kInside>
[[gnu::always_inline]] inline void TQzMiniVecDraw::WalkPairs(uint8_t style, const TActiveEdge* begin,
                                                             const TActiveEdge* end)
{
    if (end - begin < 2)
        return;
    if (mCurrentEntry != style) {
        mCurrentEntry = style;
        mCurrentPlane = mPlaneOfEntry[style];
    }
    TSpanSink sink{mCoverage[size_t(mCurrentPlane)].data(), mLowestCell, mHighestCell, false};
    for (const TActiveEdge* edge = begin; end - edge >= 2; edge += 2) {
        const int start = RoundHalfAway<kInside>(edge[0].x);
        const int stop = RoundHalfAway<kInside>(edge[1].x);
        if (start != stop)
            AccumulateSpan<kInside>(sink, start, stop);
    }
    if (sink.dirty)
        mDirty[size_t(mCurrentPlane)] = true;
    mLowestCell = sink.lowest;
    mHighestCell = sink.highest;
}

void TQzMiniVecDraw::ScanConvert(int p, int gy)
{
    mWork.edges = mEdges.size();
    // No more edges are active, or start on one sub-scanline, than the
    // glyph has: the lists get room for all of them at once and are
    // counted here, without a vector's bookkeeping on every sub-scanline.
    if (mActive.size() < mEdges.size()) {
        mActive.resize(mEdges.size());
        mIncoming.resize(mEdges.size());
        mMerged.resize(mEdges.size());
    }
    TActiveEdge* active = mActive.data();
    TActiveEdge* merged = mMerged.data();
    TActiveEdge* const incomingEnd = mIncoming.data() + mIncoming.size();
    size_t count = 0;
    const auto byX = [](const TActiveEdge& a, const TActiveEdge& b) { return a.x < b.x; };
    // Without strokes and with one fill group, the usual glyph, each edge
    // only toggles that group: the walk needs no search for the top group.
    const bool oneFillGroup = mGroup == 2 && mStrokeWidth[0] == 0;
    // Edges of one palette entry too, the usual glyph still, simply pair
    // up.
    const uint8_t pairStyle = oneFillGroup && !mEdges.empty() ? mEdges.front().style : 0;
    bool pairs = pairStyle != 0;
    for (size_t i = 1; pairs && i < mEdges.size(); ++i)
        pairs = mEdges[i].style == pairStyle;
    // Spans need no cutting to the coverage row while every edge stays
    // inside it: the edges' ends are, and stepping drifts from the exact x
    // by far less than a hundredth of a quarter per sub-scanline. An edge
    // with an infinite step (nearly flat) ends that for the glyph.
    const float drift = 64.0f + 0.01f * float(mBounds.highestBucket - mBounds.lowestBucket + 1);
    bool inside = mBounds.left + float(p) - drift > float(4 - kQuarterOrigin) &&
                  mBounds.right + float(p) + drift < float(4 * kCells - 8 - kQuarterOrigin);
    for (int bucket = mBounds.lowestBucket; bucket <= mBounds.highestBucket; ++bucket) {
        const int y = bucket - mBucketOffset;
        const float fy = float(y);
        mCurrentRow = ((y + gy) >> 2) + mOriginY;

        // Step the edges down, noting whether any stepped left of the one
        // before, and retire the finished ones; the list is compacted only
        // from the first of them on.
        bool crossed = false;
        float before = -std::numeric_limits<float>::infinity();
        TActiveEdge* edge = active;
        TActiveEdge* const activeEnd = active + count;
        for (; edge != activeEnd && edge->y1 > fy; ++edge) {
            const float x = edge->x + edge->step;
            edge->x = x;
            crossed |= x < before;
            before = x;
        }
        if (edge != activeEnd) {
            TActiveEdge* kept = edge;
            for (++edge; edge != activeEnd; ++edge) {
                if (edge->y1 > fy) {
                    TActiveEdge moved = *edge;
                    moved.x += moved.step;
                    crossed |= moved.x < before;
                    before = moved.x;
                    *kept++ = moved;
                }
            }
            count = size_t(kept - active);
        }
        // Stepping keeps the order except where edges cross: a stable
        // insertion sort costs one move per crossing.
        for (size_t i = 1; crossed && i < count; ++i) {
            if (!byX(active[i], active[i - 1]))
                continue;
            const TActiveEdge e = active[i];
            size_t at = i;
            for (; at > 0 && byX(e, active[at - 1]); --at)
                active[at] = active[at - 1];
            active[at] = e;
            mWork.steps += i - at;
        }
        mWork.steps += count;
        // The edges starting here join in one merge, as if each in turn,
        // the last filed first, were put in front of the first edge not
        // left of it: a new edge goes before the active edges of its x, and
        // new edges of one x keep the order they were filed in.
        if (mBuckets[size_t(bucket)] >= 0) {
            // The bucket holds the last filed first: written from the end
            // of their room backwards, the new edges stand in filing order.
            TActiveEdge* incoming = incomingEnd;
            for (int index = mBuckets[size_t(bucket)]; index >= 0; index = mEdges[size_t(index)].nextInBucket) {
                const TEdge& e = mEdges[size_t(index)];
                const float step = (e.x1 - e.x0) / (e.y1 - e.y0);
                inside = inside && step * 0.0f == 0.0f;
                *--incoming = TActiveEdge{step * (fy - e.y0) + e.x0 + float(p), step, e.y1, e.style, e.group};
            }
            mBuckets[size_t(bucket)] = -1;
            // Few edges start on one sub-scanline as a rule: a stable
            // insertion sort needs no scratch memory; many take a merge
            // sort.
            const size_t added = size_t(incomingEnd - incoming);
            if (added > kInsertionSortMax) {
                std::stable_sort(incoming, incomingEnd, byX);
            } else {
                for (TActiveEdge* i = incoming + 1; i < incomingEnd; ++i) {
                    const TActiveEdge e = *i;
                    TActiveEdge* at = i;
                    for (; at > incoming && byX(e, at[-1]); --at)
                        *at = at[-1];
                    *at = e;
                }
            }
            if (added == 1) {
                // One new edge, the most common case, is put in place.
                size_t at = 0;
                while (at < count && byX(active[at], *incoming))
                    ++at;
                for (size_t i = count; i > at; --i)
                    active[i] = active[i - 1];
                active[at] = *incoming;
                ++count;
            } else {
                // A merge that takes the new edge unless the active one is
                // left of it.
                size_t from = 0, to = 0;
                for (const TActiveEdge* in = incoming; in != incomingEnd;) {
                    if (from < count && byX(active[from], *in))
                        merged[to++] = active[from++];
                    else
                        merged[to++] = *in++;
                }
                for (; from < count; ++from)
                    merged[to++] = active[from];
                std::swap(active, merged);
                count = to;
            }
            mWork.steps += count + added;
        }

        if (pairs && inside)
            WalkPairs<true>(pairStyle, active, active + count);
        else if (pairs)
            WalkPairs<false>(pairStyle, active, active + count);
        else if (oneFillGroup && inside)
            WalkActive<true, true>(active, active + count);
        else if (oneFillGroup)
            WalkActive<true, false>(active, active + count);
        else if (inside)
            WalkActive<false, true>(active, active + count);
        else
            WalkActive<false, false>(active, active + count);
        if (((y + gy) & 3) == 3)
            EmitRows(gy);
    }
}

void TQzMiniVecDraw::EmitRows(int gy)
{
    ++mHighestCell;
    const int glyphRow = mOriginY + (gy >> 2);
    const int relativeRow = mCurrentRow - glyphRow;
    // Rows beyond 16 bits lie tens of thousands of pixels from the glyph's
    // origin, off any display.
    const bool recorded = relativeRow == int16_t(relativeRow);
    const size_t cells = size_t(std::max(mHighestCell - mLowestCell + 1, 0));
    for (int plane = 0; plane < 4; ++plane) {
        if (!mDirty[size_t(plane)])
            continue;
        mDirty[size_t(plane)] = false;
        std::array<uint8_t, kCoverageCells>& row = mCoverage[size_t(plane)];
        // The row's mask cells are kept from its lowest cell on.
        if (mMaskBytes.size() < mMaskBytesUsed + cells + 16)
            mMaskBytes.resize(2 * (mMaskBytesUsed + cells + 16));
        uint8_t* maskCells = mMaskBytes.data() + mMaskBytesUsed;
        // The first cell with coverage and the one past the last.
        int rowLeft = kCells, rowRight = -1;
#if defined(__SSE2__)
        // Sixteen cells at a time: their running sums by doubling shifts,
        // their mask cells, and a bit per cell with coverage. Cells past
        // the highest are zero, so reading and clearing up to fifteen of
        // them changes nothing. The level carried from one sixteen to the
        // next grows by the sum of their own cells, so that the sums of
        // each sixteen need not wait for those of the one before.
        const int lowest = mLowestCell, highest = mHighestCell;
        __m128i level = _mm_set1_epi8(char(255));
        for (int cell = lowest; cell <= highest; cell += 16) {
            auto* at = reinterpret_cast<__m128i*>(row.data() + cell);
            __m128i sum = _mm_loadu_si128(at);
            _mm_storeu_si128(at, _mm_setzero_si128());
            sum = _mm_add_epi8(sum, _mm_slli_si128(sum, 1));
            sum = _mm_add_epi8(sum, _mm_slli_si128(sum, 2));
            sum = _mm_add_epi8(sum, _mm_slli_si128(sum, 4));
            sum = _mm_add_epi8(sum, _mm_slli_si128(sum, 8));
            // The last of the sums in every byte.
            __m128i total = _mm_unpackhi_epi8(sum, sum);
            total = _mm_shufflehi_epi16(total, 0xFF);
            total = _mm_unpackhi_epi64(total, total);
            sum = _mm_add_epi8(sum, level);
            level = _mm_add_epi8(level, total);
            const __m128i mask = _mm_min_epu8(_mm_add_epi8(sum, _mm_set1_epi8(1)), _mm_set1_epi8(32));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(maskCells + (cell - lowest)), mask);
            unsigned inked = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(mask, _mm_setzero_si128()))) ^ 0xFFFFu;
            if (highest - cell < 15)
                inked &= (2u << (highest - cell)) - 1;
            if (inked == 0)
                continue;
            rowLeft = std::min(rowLeft, cell + std::countr_zero(inked));
            rowRight = cell + std::bit_width(inked);
        }
#else
        uint8_t level = 255;
        for (int cell = mLowestCell; cell <= mHighestCell; ++cell) {
            level = uint8_t(level + row[size_t(cell)]);
            row[size_t(cell)] = 0;
            const uint8_t mask = MaskCell(level);
            maskCells[cell - mLowestCell] = mask;
            if (mask != 0) {
                rowLeft = std::min(rowLeft, cell);
                rowRight = cell + 1;
            }
        }
#endif
        if (recorded && rowRight > rowLeft) {
            mMaskBoxes[size_t(plane)].Add(rowLeft - kCellOrigin, rowRight - kCellOrigin, relativeRow);
            mMaskRows.push_back(TMaskRow{relativeRow, mLowestCell - kCellOrigin, int(cells), mMaskBytesUsed,
                                         uint8_t(plane)});
            mMaskBytesUsed += cells;
        }
    }
    mLowestCell = kCells - 1;
    mHighestCell = 0;
}

void TQzMiniVecDraw::MakeRecordedRuns()
{
    mRecorded.clear();
    for (const TMaskRow& r : mMaskRows) {
        ForEachMaskRun(mMaskBytes.data() + r.offset, r.count, [&](int start, int end, uint8_t cell) {
            mRecorded.push_back(TCachedSpan{int16_t(r.left + start), int16_t(r.left + end), int16_t(r.row),
                                            uint8_t(cell - 1), r.plane});
        });
    }
}

std::vector<TGlyphMask> TQzMiniVecDraw::MakeRecordedMasks() const
{
    std::vector<TGlyphMask> masks = MakeEmptyMasks(mMaskBoxes);
    TGlyphMask* ofPlane[4] = {};
    for (TGlyphMask& mask : masks)
        ofPlane[mask.plane] = &mask;
    for (const TMaskRow& r : mMaskRows) {
        TGlyphMask* mask = ofPlane[r.plane & 3];
        if (!mask)
            continue;
        // Cells of the row outside its plane's box hold no coverage.
        const int from = std::max(r.left, int(mask->left));
        const int to = std::min(r.left + r.count, mask->left + mask->width);
        if (to > from)
            std::copy_n(mMaskBytes.data() + r.offset + size_t(from - r.left), size_t(to - from),
                        mask->cells.data() + size_t(r.row - mask->top) * size_t(mask->width) + size_t(from - mask->left));
    }
    return masks;
}
