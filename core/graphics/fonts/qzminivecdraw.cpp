/*
 * Rasterised glyphs reach the device through three batches kept in order: coverage masks, pixel
 * runs and two-vertex line lists. AddGlyph looks a glyph up in the span cache by outline, settings
 * and quarter-pixel phase; on a miss it rasterises the glyph and inserts it, and DrawGlyph then
 * queues its masks or replays its masks or spans through EmitLine. EmitLine flushes waiting masks
 * before it queues a run, and the mask path flushes waiting runs first, so masks and runs never
 * wait together. Masks or runs the device refuses become lines through AddLine. FlushLines sends
 * lines to the device, or blends them in software into the texture DrawTo locked, which stays
 * locked until Flush or the next target.
 */
#include "core/graphics/fonts/qzminivecdraw.h"

#include "core/graphics/display/rendererhost.h"
#include "core/graphics/fonts/vecdrawdevice.h"
#include "core/graphics/textures/texture.h"
#include "core/platform/intrange.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kInitialEdges = 512;
constexpr int kInitialBuckets = 4096;
// Shade k of an entry has weight/256 of its alpha; alpha 255 with weight 128 gives 127.
constexpr uint32_t kShadeWeights[4] = {17, 40, 73, 128};

// Packs 0xAARRGGBB, masking each channel to its low byte.
uint32_t Argb(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    return (a & 0xFF) << 24 | (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
}

// The origin is held a billion pixels either way and a glyph's place 2^28
// pixels (in quarters) either way of it, both far off any display, so
// that their sums with each other, the phase and the rows and cells of a
// glyph stay inside int.
constexpr int kFarPixels = 1000000000;
// Clamping the glyph place to 2^30 quarters keeps it at 2^28 pixels after the shift by two in
// AddGlyph.
constexpr int kFarGlyphQuarters = 1 << 30;

// Keeps the whole-pixel origin within a billion pixels either way.
int HeldOrigin(float v)
{
    return std::clamp(TruncateToInt(v), -kFarPixels, kFarPixels);
}

} // namespace

// A null device falls back to the draw state's vector device.
TQzMiniVecDraw::TQzMiniVecDraw(TVecDrawDevice* device) : mDevice(device ? *device : GetDrawStateVecDevice())
{
    // Only x, y and diffuse change per line in AddLine; depth, rhw and specular are set once here.
    for (TVectorVertex& v : mVertices) {
        v.z = 0.1f;
        v.rhw = 0.5f;
        v.specular = 0;
    }
    // The source points at mVertices with a count of zero; FlushLines sets the count before each
    // draw.
    mSource.InitVector(mVertices.data(), 0);
    // Entry 255 goes to plane 0, 254 to plane 1, 1 to plane 3 and every other entry to plane 2.
    mPlaneOfEntry.fill(2);
    mPlaneOfEntry[255] = 0;
    mPlaneOfEntry[254] = 1;
    mPlaneOfEntry[1] = 3;
    mEdges.reserve(kInitialEdges);
    // -1 marks an empty bucket.
    mBuckets.assign(kInitialBuckets, -1);
}

TQzMiniVecDraw::~TQzMiniVecDraw()
{
    ReleaseTarget();
}

void TQzMiniVecDraw::SetLineOffsets(int a, int b, int c)
{
    // a = 1 gives a start offset of -0.75; c = 1 gives a y offset of 0.25.
    mStartOffset = float(a) / 4.0f - 1.0f;
    mEndOffset = float(b) / 4.0f - 1.0f;
    mYOffset = float(c) / 4.0f;
}

void TQzMiniVecDraw::SetPaletteColour(int n, const TColor& colour, float alphaFactor)
{
    n = std::clamp(n, 0, 255);
    const TColor32 packed(colour);
    const uint32_t r = uint32_t(packed.GetRed()), g = uint32_t(packed.GetGreen()),
                   b = uint32_t(packed.GetBlue());
    // The alpha is scaled, then kept to its low byte.
    const uint32_t alpha = uint32_t(TruncateToInt(float(packed.GetAlpha()) * alphaFactor)) & 0xFF;
    for (int k = 0; k < 4; ++k)
        mShades[size_t(n)][size_t(k)] = Argb(r, g, b, (kShadeWeights[k] * alpha) >> 8);
    // Only the ramp of the entry's plane changes, so entries sharing plane 2 replace each other.
    std::array<uint32_t, 32>& ramp = mRamps[size_t(mPlaneOfEntry[size_t(n)])];
    for (uint32_t j = 0; j < 32; ++j)
        ramp[j] = Argb(r, g, b, (alpha * (j <= 15 ? 16 * (j + 1) : 255)) >> 8);
    // -1 has DrawGlyph copy this ramp again for the next mask, because masks already waiting point
    // at the old copy.
    mRampCopy[size_t(mPlaneOfEntry[size_t(n)])] = -1;
}

bool TQzMiniVecDraw::DrawTo(float x, float y, const std::shared_ptr<TTexture>& target)
{
    if (!target)
        mDevice.ClearTexture();
    mOriginX = HeldOrigin(x);
    mOriginY = HeldOrigin(y);
    // The quarter-pixel phase: x = 10.5 gives 42 quarters and phase 2.
    mPhaseX = TruncateToInt(x * 4.0f) % 4;
    mPhaseY = TruncateToInt(y * 4.0f) % 4;
    // The same target keeps its lock and its batches; only a change flushes and swaps.
    if (target != mTarget) {
        // What is batched belongs to the previous target (or the screen).
        FlushVertices();
        ReleaseTarget();
        mTarget = target;
        int pitch = 0;
        if (mTarget && mTarget->Lock(mTargetPixels, pitch)) {
            mTargetWidth = mTarget->GetWidth();
            mTargetHeight = mTarget->GetHeight();
            // mTargetPitch is the byte step from one row to the next in BlendIntoTarget and
            // ReadPixel.
            mTargetPitch = pitch * 4;
        } else {
            // mTarget stays set, so lines still go to BlendIntoTarget, which drops them while no
            // pixels are locked.
            mTargetPixels = nullptr;
        }
    }
    return true;
}

void TQzMiniVecDraw::AddGlyph(const uint8_t* outline, int x, int y)
{
    if (!outline)
        return;
    // Adding the phase before splitting: x = 9 with phase 2 gives gx = 11, whole pixel 2 and
    // quarter p = 3.
    const int gx = std::clamp(x, -kFarGlyphQuarters, kFarGlyphQuarters) + mPhaseX;
    const int gy = std::clamp(y, -kFarGlyphQuarters, kFarGlyphQuarters) + mPhaseY;
    mGlyphX = gx >> 2;
    const int p = gx & 3;
    // Both quarter phases are in the key, so each phase combination of a glyph is cached
    // separately.
    const TGlyphKey key{outline,         uint8_t(p),      uint8_t(gy & 3), mScaleX, mScaleY,
                        mStrokeWidth[0], mStrokeWidth[1], mSlant,          mCos,    mSin};
    if (const TCachedGlyph* glyph = mCache.Find(key)) {
        DrawGlyph(*glyph, gy);
        return;
    }
    // Settings that are not finite draw nothing. Checked only here: such a
    // key is never cached, so it cannot be found either.
    const float settings[] = {mScaleX, mScaleY, mCos, mSin, mStrokeWidth[0], mStrokeWidth[1]};
    if (!std::all_of(std::begin(settings), std::end(settings), [](float v) { return std::isfinite(v); }))
        return;
    // The per-glyph recording state starts empty before this glyph is rasterised.
    mRecorded.clear();
    mMaskRows.clear();
    mMaskBytesUsed = 0;
    mMaskBoxes.fill(TMaskBox{});
    // The edges do not depend on the phase: a glyph seen lately at another
    // phase lends its edges.
    const TGlyphKey shape{outline,         0,      0,    mScaleX, mScaleY, mStrokeWidth[0],
                          mStrokeWidth[1], mSlant, mCos, mSin};
    if (!ReuseEdges(shape)) {
        Interpret(outline);
        KeepEdges(shape);
    }
    ScanConvert(p, gy);
    EmitRows(gy);
    std::vector<TGlyphMask> masks = MakeRecordedMasks();
    // No masks means the glyph was too large for them, and it is recorded as runs instead.
    if (masks.empty())
        MakeRecordedRuns();
    // Making room in the cache may free what waiting masks read.
    FlushMasks();
    mCache.Insert(key).assign(mRecorded.begin(), mRecorded.end());
    // Commit returns the cached glyph, which is drawn at once through the same path as a cache
    // hit.
    DrawGlyph(mCache.Commit(std::move(masks)), gy);
}

void TQzMiniVecDraw::DrawGlyph(const TCachedGlyph& glyph, int gy)
{
    // A glyph without ink (a space) leaves the batches as they are.
    if (glyph.spans.empty() && glyph.masks.empty())
        return;
    if (glyph.masks.empty()) {
        ReplaySpans(glyph.spans, gy);
        return;
    }
    // Batched masks are used only for the screen after calibration found exact lines; otherwise
    // the masks are replayed as lines.
    if (!mExactLines || mTarget) {
        ReplayMasks(glyph.masks, gy);
        return;
    }
    // Runs and lines waiting come first (seldom any: checked here, not
    // called for, glyph by glyph).
    if (mRunCount > 0)
        FlushRuns();
    if (mVertexCount > 0)
        FlushLines();
    // The glyph's whole-pixel place on the display; gy >> 2 drops the quarter row.
    const int x = mGlyphX + mOriginX;
    const int y = mOriginY + (gy >> 2);
    for (const TGlyphMask& mask : glyph.masks) {
        const size_t plane = mask.plane & 3;
        // A full mask batch, or a ramp copy needed with no slot free, sends the batch first.
        if (mMaskCount == kMaxMasks || (mRampCopy[plane] < 0 && mMaskRampCount == kMaxMasks))
            FlushMasks();
        if (mRampCopy[plane] < 0) {
            mMaskRamps[size_t(mMaskRampCount)] = mRamps[plane];
            mRampCopy[plane] = mMaskRampCount++;
        }
        // The mask points at the copied ramp, so later palette changes leave waiting masks in
        // their old colours.
        const std::array<uint32_t, 32>& ramp = mMaskRamps[size_t(mRampCopy[plane])];
        mMasks[size_t(mMaskCount++)] = os::TColourMask{
            x + mask.left, y + mask.top, mask.width, mask.height, mask.cells.data(), ramp.data(), uint32_t(ramp.size())};
    }
}

void TQzMiniVecDraw::FlushMasks()
{
    const int count = mMaskCount;
    // Zeroed first so AddLine's fallback never sees these masks as still waiting.
    mMaskCount = 0;
    if (count > 0 && !mDevice.DrawMasks(mMasks.data(), size_t(count))) {
        // As lines, run by run.
        for (int i = 0; i < count; ++i) {
            const os::TColourMask& m = mMasks[size_t(i)];
            for (int row = 0; row < m.height; ++row) {
                ForEachMaskRun(m.cells + size_t(row) * size_t(m.width), m.width,
                               [&](int start, int end, uint8_t cell) {
                                   // Cell values index the ramp from 1; values beyond its 32
                                   // colours draw nothing.
                                   if (cell <= m.colourCount)
                                       AddLine(m.x + start, m.x + end, m.y + row, m.colours[cell - 1]);
                               });
            }
        }
    }
    // Ramp copies are forgotten with the batch, so the next mask copies its plane's ramp afresh.
    mMaskRampCount = 0;
    mRampCopy.fill(-1);
}

void TQzMiniVecDraw::Flush()
{
    FlushVertices();
    ReleaseTarget();
}

void TQzMiniVecDraw::EmitLine(int x0, int x1, int row, uint32_t colour)
{
    // Keeps masks ahead of any run or line that follows them.
    if (mMaskCount > 0)
        FlushMasks();
    if (mExactLines && !mTarget) {
        mRuns[size_t(mRunCount++)] = os::TColourRun{x0, x1, row, colour};
        if (mRunCount == kMaxRuns)
            FlushRuns();
        return;
    }
    AddLine(x0, x1, row, colour);
}

void TQzMiniVecDraw::FlushRuns()
{
    const int count = mRunCount;
    mRunCount = 0;
    if (count == 0 || mDevice.DrawRuns(mRuns.data(), size_t(count)))
        return;
    for (int i = 0; i < count; ++i) {
        const os::TColourRun& run = mRuns[size_t(i)];
        AddLine(run.x0, run.x1, run.y, run.colour);
    }
}

// Each run is two vertices; the calibrated offsets move the ends so the device lights exactly
// pixels x0 to x1 - 1.
void TQzMiniVecDraw::AddLine(int x0, int x1, int row, uint32_t colour)
{
    TVectorVertex* v = &mVertices[size_t(mVertexCount)];
    v[0].x = float(x0) + mStartOffset;
    v[1].x = float(x1) + mEndOffset;
    v[0].y = v[1].y = float(row) + mYOffset;
    v[0].diffuse = v[1].diffuse = colour;
    mVertexCount += 2;
    // Capacities of 256 and 64 are even, so the batch always holds whole pairs when it is sent.
    if (mVertexCount >= mVertexCapacity)
        FlushLines();
}

void TQzMiniVecDraw::ReplaySpans(const std::vector<TCachedSpan>& spans, int gy)
{
    const int x = mGlyphX + mOriginX;
    const int y = mOriginY + (gy >> 2);
    for (const TCachedSpan& s : spans)
        EmitLine(s.start + x, s.end + x, s.row + y, mRamps[s.plane & 3][std::min<int>(s.level, 31)]);
}

void TQzMiniVecDraw::ReplayMasks(const std::vector<TGlyphMask>& masks, int gy)
{
    const int x = mGlyphX + mOriginX;
    const int y = mOriginY + (gy >> 2);
    // DrawGlyph sends only glyphs with masks here, so front() exists.
    int top = masks.front().top, bottom = top;
    for (const TGlyphMask& mask : masks) {
        top = std::min<int>(top, mask.top);
        bottom = std::max(bottom, mask.top + mask.height);
    }
    // Walks the union of the masks' rows so lines come out row by row, each row plane by plane.
    for (int row = top; row < bottom; ++row) {
        for (const TGlyphMask& mask : masks) {
            if (row < mask.top || row >= mask.top + mask.height)
                continue;
            const std::array<uint32_t, 32>& ramp = mRamps[mask.plane & 3];
            ForEachMaskRun(mask.cells.data() + size_t(row - mask.top) * size_t(mask.width), mask.width,
                           [&](int start, int end, uint8_t cell) {
                               EmitLine(x + mask.left + start, x + mask.left + end, y + row,
                                        ramp[std::min<int>(cell - 1, 31)]);
                           });
        }
    }
}

void TQzMiniVecDraw::FlushVertices()
{
    // Masks, then runs, then lines: refused masks and runs become lines, which must be sent last.
    FlushMasks();
    FlushRuns();
    FlushLines();
}

void TQzMiniVecDraw::FlushLines()
{
    if (mVertexCount == 0)
        return;
    if (mTarget) {
        BlendIntoTarget();
    } else {
        mSource.SetCount(mVertexCount);
        mDevice.DrawLines(mSource);
    }
    mVertexCount = 0;
}

void TQzMiniVecDraw::BlendIntoTarget()
{
    if (!mTargetPixels)
        return;
    for (int i = 0; i + 1 < mVertexCount; i += 2) {
        const TVectorVertex& a = mVertices[size_t(i)];
        const TVectorVertex& b = mVertices[size_t(i) + 1];
        // Subtracting the offsets AddLine added recovers the pixel row and the run's ends.
        const int row = TruncateToInt(a.y - mYOffset);
        if (row < 0 || row >= mTargetHeight)
            continue;
        const int x0 = std::max(TruncateToInt(a.x - mStartOffset), 0);
        if (x0 >= mTargetWidth)
            continue;
        const int x1 = std::min(TruncateToInt(b.x - mEndOffset), mTargetWidth);
        const uint32_t alpha = a.diffuse >> 24;
        const uint32_t colour[3] = {a.diffuse & 0xFF, (a.diffuse >> 8) & 0xFF, (a.diffuse >> 16) & 0xFF};
        // Skipping zero alpha keeps the divisor below at one or more.
        if (mAccumulateAlpha && alpha == 0)
            continue;
        uint8_t* pixel = mTargetPixels + size_t(row) * size_t(mTargetPitch) + size_t(x0) * 4;
        for (int x = x0; x < x1; ++x, pixel += 4) {
            // Alpha 100 over a pixel of alpha 50: each channel becomes (c * 100 + p * 50) / 150
            // and alpha becomes 150.
            if (mAccumulateAlpha) {
                const uint32_t sum = alpha + pixel[3];
                for (int c = 0; c < 3; ++c)
                    pixel[c] = uint8_t((colour[c] * alpha + pixel[c] * uint32_t(pixel[3])) / sum);
                pixel[3] = uint8_t(std::min<uint32_t>(sum, 255));
            } else if (mCopyToTarget) {
                for (int c = 0; c < 3; ++c)
                    pixel[c] = uint8_t(colour[c]);
                pixel[3] = uint8_t(alpha);
            } else {
                // Over the target: alpha 128 with colour 255 over 0 gives 255 * 128 / 255 = 128;
                // the pixel's alpha is kept.
                for (int c = 0; c < 3; ++c)
                    pixel[c] = uint8_t((colour[c] * alpha + pixel[c] * (255 - alpha)) / 255);
            }
        }
    }
}

void TQzMiniVecDraw::ReleaseTarget()
{
    // Only a texture that did lock is unlocked.
    if (mTarget && mTargetPixels) {
        mTarget->Unlock();
        // The texture changed behind the windows' backs.
        GetRendererHost().InvalidateWindows();
    }
    mTargetPixels = nullptr;
    mTarget.reset();
}

uint32_t TQzMiniVecDraw::ReadPixel(uint32_t x, uint32_t y) const
{
    // The unsigned comparisons also turn away coordinates that were negative.
    if (!mTargetPixels || x >= uint32_t(mTargetWidth) || y >= uint32_t(mTargetHeight))
        return 0;
    const uint8_t* p = mTargetPixels + size_t(y) * size_t(mTargetPitch) + size_t(x) * 4;
    // Bytes 2, 1 and 0 are red, green and blue, the order BlendIntoTarget writes them in.
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}
