// Line end calibration of the vector drawer. Drivers differ in which pixels
// a line from x0 to x1 lights, and the drawer draws every run as one line,
// so it adds small offsets to each line's start x, end x and y. Here 128
// candidate triples each draw two single-pixel test runs into a render
// target; the target is read back, and the candidate whose runs lit exactly
// their own pixels (the brightest, a later one winning a tie) is kept.
// Where no candidate is exact, fixed offsets serve; where most test runs
// vanished altogether, large batches are suspect and the calibration runs
// once more with batches of 64 vertices.

#include "core/graphics/fonts/qzminivecdraw.h"

#include "core/graphics/fonts/vecdrawdevice.h"
#include "core/platform/log.h"

#include <algorithm>

namespace {

constexpr int kTargetWidth = 800;
constexpr int kTargetHeight = 512;
constexpr int kPatterns = 128;
constexpr int kSmallBatch = 64;
// More empty patterns than this suggest that batches lose lines.
constexpr int kMostEmpty = 75;
constexpr int kStrip[4] = {0, 0, kTargetWidth, 4};

uint32_t ChannelSum(uint32_t rgb)
{
    return (rgb >> 16 & 0xFF) + (rgb >> 8 & 0xFF) + (rgb & 0xFF);
}

} // namespace

void TQzMiniVecDraw::DrawTestRun(int x0, int x1, int y)
{
    if (!mCalibrating)
        return;
    if (mVertexCapacity - mVertexCount < 6)
        FlushVertices();
    const int first = mOriginX + (x0 >> 2);
    const int last = mOriginX + (x1 >> 2);
    const int row = mOriginY + (y >> 2);
    const int a = x0 & 3, b = x1 & 3;
    const std::array<uint32_t, 4>& shades = mShades[size_t(mCurrentEntry)];
    if (first == last) {
        EmitLine(first, first + 1, row, shades[size_t(std::clamp(b - a, 0, 3))]);
        return;
    }
    // First pixel, the ones between, the last; equal neighbours join.
    struct TPiece {
        int from, to, shade;
    };
    TPiece pieces[3] = {{first, first, 3 - a}, {first + 1, last - 1, 3}, {last, last, b}};
    TPiece run = pieces[0];
    for (int i = 1; i < 3; ++i) {
        const TPiece& piece = pieces[i];
        if (piece.from > piece.to)
            continue;
        if (piece.shade == run.shade) {
            run.to = piece.to;
            continue;
        }
        EmitLine(run.from, run.to + 1, row, shades[size_t(run.shade)]);
        run = piece;
    }
    EmitLine(run.from, run.to + 1, row, shades[size_t(run.shade)]);
}

int TQzMiniVecDraw::RunTestPatterns(int& empty)
{
    if (mDevice.BeginTestPass(kStrip)) {
        SetPaletteColour(0, TColor(1, 1, 1, 1), 1.0f);
        mCurrentEntry = 0;
        DrawTo(0, 0, nullptr);
        for (int g = 0; g < kPatterns; ++g) {
            SetLineOffsets((g >> 3) & 3, g & 7, g >> 5);
            // One half-alpha pixel at (1 + 4g, 1) and one at (2 + 4g, 2)
            // when the offsets suit the device.
            DrawTestRun(4 + 16 * g, 7 + 16 * g, 4);
            DrawTestRun(8 + 16 * g, 11 + 16 * g, 8);
        }
        Flush();
        mDevice.EndTestPass();
    }
    int best = -1;
    uint32_t bestSum = 0;
    empty = 0;
    int pitch = 0;
    if (!mDevice.LockTestTarget(mTargetPixels, mTargetWidth, mTargetHeight, pitch)) {
        mTargetPixels = nullptr;
        return -1;
    }
    mTargetPitch = pitch;
    for (int g = 0; g < kPatterns; ++g) {
        const uint32_t x = uint32_t(1 + 4 * g);
        const uint32_t wanted[2] = {ReadPixel(x, 1), ReadPixel(x + 1, 2)};
        const uint32_t others[6] = {ReadPixel(x - 1, 1), ReadPixel(x + 1, 1), ReadPixel(x, 0),
                                    ReadPixel(x, 2),     ReadPixel(x + 2, 2), ReadPixel(x + 1, 3)};
        const bool stray =
            std::any_of(std::begin(others), std::end(others), [](uint32_t p) { return p != 0; });
        if (!stray && wanted[0] == 0 && wanted[1] == 0)
            ++empty;
        if (stray || wanted[0] == 0 || wanted[1] == 0)
            continue;
        const uint32_t sum = ChannelSum(wanted[0]) + ChannelSum(wanted[1]);
        if (sum >= bestSum) {
            bestSum = sum;
            best = g;
        }
    }
    mTargetPixels = nullptr;
    mDevice.UnlockTestTarget();
    return best;
}

void TQzMiniVecDraw::Calibrate()
{
    mCalibrating = true;
    // The test runs must go to the device as lines.
    mExactLines = false;
    if (!mDevice.CreateTestTarget(kTargetWidth, kTargetHeight)) {
        LogMessage("TQzMiniVecDraw::Calibrate: no test texture; the line offsets stay as they are");
        mCalibrating = false;
        return;
    }
    int empty = 0;
    const int best = RunTestPatterns(empty);
    mDevice.ReleaseTestTarget(kStrip);
    if (best >= 0) {
        SetLineOffsets((best >> 3) & 3, best & 7, best >> 5);
        mExactLines = true;
    } else {
        SetLineOffsets(1, 1, 1);
        if (empty > kMostEmpty && mVertexCapacity != kSmallBatch) {
            LogMessage("TQzMiniVecDraw::Calibrate: %d of %d test runs lit nothing; trying batches of %d",
                       empty, kPatterns, kSmallBatch);
            mCalibrating = false;
            mVertexCapacity = kSmallBatch;
            Calibrate();
            return;
        }
    }
    LogMessage("TQzMiniVecDraw::Calibrate: line offsets %.2f, %.2f, %.2f (pattern %d)", double(mStartOffset),
               double(mEndOffset), double(mYOffset), best);
}
