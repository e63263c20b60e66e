// The drawer's line end calibration: which candidate wins against drivers
// with known line rules (a fake device lights the test picture), the
// fallbacks, and the offsets the real software device gets.

#include "core/graphics/fonts/qzminivecdraw.h"
#include "fonttestsupport.h"

#include "core/graphics/display/drawspec.h"
#include "core/os/display/pngfile.h"

#include <cmath>

namespace {

struct TOffsets {
    float start, end, y;
};

// The offsets of calibration pattern g.
TOffsets PatternOffsets(int g)
{
    return {float((g >> 3) & 3) / 4 - 1, float(g & 7) / 4 - 1, float(g >> 5) / 4};
}

// A driver that lights the pixels whose centre lies in [x0, x1) on the row
// floor(y), in a grey of the line's alpha times `brightness` (of the
// fraction of y).
std::function<void(float, float, float, uint32_t, int)>
HalfOpenRule(hmtest::TRecordingDevice& device, std::function<float(float)> brightness, int maxBatch = 1 << 30)
{
    return [&device, brightness, maxBatch](float x0, float x1, float y, uint32_t argb, int batch) {
        if (batch > maxBatch)
            return;
        const int row = int(std::floor(y));
        const float value = float(argb >> 24) * brightness(y - float(row));
        for (int x = int(std::ceil(x0)); float(x) < x1; ++x)
            device.Light(x, row, uint8_t(std::lround(value)));
    };
}

void ExpectOffsets(const TQzMiniVecDraw& drawer, const TOffsets& want)
{
    EXPECT_FLOAT_EQ(drawer.GetStartOffset(), want.start);
    EXPECT_FLOAT_EQ(drawer.GetEndOffset(), want.end);
    EXPECT_FLOAT_EQ(drawer.GetYOffset(), want.y);
}

// Half-open lines are exact for start offsets above -1 and end offsets from
// above -1 to 0, at every y offset: 48 exact candidates.
TEST(Calibration, ChoosesTheBrightestExactCandidateLaterWinningTies)
{
    struct Case {
        const char* name;
        std::function<float(float)> brightness;
        int pattern;
    } cases[] = {
        // Brightest where the line runs through the middle of the row (y
        // offset 0.5); of those the last exact one: start -0.25, end 0.
        {"peak", [](float f) { return 1.0f - std::fabs(f - 0.5f); }, 2 << 5 | 3 << 3 | 4},
        // All alike: the last exact candidate.
        {"flat", [](float) { return 1.0f; }, 3 << 5 | 3 << 3 | 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hmtest::TRecordingDevice device;
        device.lineRule = HalfOpenRule(device, c.brightness);
        TQzMiniVecDraw drawer(&device);
        drawer.Calibrate();
        ExpectOffsets(drawer, PatternOffsets(c.pattern));
        EXPECT_EQ(device.created, 1);
        EXPECT_EQ(drawer.GetVertexCapacity(), 256);
        // The strip is cleared before drawing and again at the end.
        const std::vector<int> strip{0, 0, 800, 4};
        EXPECT_EQ(device.strips, (std::vector<std::vector<int>>{strip, strip}));
        // Every pattern drew its two runs.
        EXPECT_EQ(device.lines.size(), 256u);
    }
}

TEST(Calibration, FallsBackWhenNoCandidateIsExact)
{
    struct Case {
        const char* name;
        bool create;
        std::function<void(hmtest::TRecordingDevice&)> setUp;
        TOffsets offsets;
        int capacity;
        int runs;
    } cases[] = {
        // No test picture: nothing changes.
        {"no texture", false, [](hmtest::TRecordingDevice&) {}, {0.25f, 0.25f, 0.25f}, 256, 0},
        // Every run lights a pixel too many: no exact candidate, but few
        // empty ones.
        {"wide lines",
         true,
         [](hmtest::TRecordingDevice& d) {
             d.lineRule = [&d](float x0, float x1, float y, uint32_t, int) {
                 for (int x = int(std::floor(x0)) - 1; float(x) < x1 + 1; ++x)
                     d.Light(x, int(std::floor(y)), 200);
             };
         },
         {-0.75f, -0.75f, 0.25f},
         256,
         1},
        // Nothing lights at all: batches are suspect, a second run with 64
        // vertices fails too, and the batch is not reduced again.
        {"no lines", true, [](hmtest::TRecordingDevice&) {}, {-0.75f, -0.75f, 0.25f}, 64, 2},
        // The pass does not start: the picture stays empty.
        {"no pass",
         true,
         [](hmtest::TRecordingDevice& d) { d.canBegin = false; },
         {-0.75f, -0.75f, 0.25f},
         64,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hmtest::TRecordingDevice device;
        device.canCreate = c.create;
        c.setUp(device);
        TQzMiniVecDraw drawer(&device);
        drawer.Calibrate();
        ExpectOffsets(drawer, c.offsets);
        EXPECT_EQ(drawer.GetVertexCapacity(), c.capacity);
        EXPECT_EQ(device.created, c.runs);
    }
}

// A driver that drops large batches: the first run finds nearly everything
// empty, the second with 64-vertex batches finds the exact candidates.
TEST(Calibration, SmallerBatchesWhenLargeOnesLoseTheirLines)
{
    hmtest::TRecordingDevice device;
    device.lineRule = HalfOpenRule(
        device, [](float) { return 1.0f; }, 64);
    TQzMiniVecDraw drawer(&device);
    drawer.Calibrate();
    EXPECT_EQ(device.created, 2);
    EXPECT_EQ(drawer.GetVertexCapacity(), 64);
    ExpectOffsets(drawer, PatternOffsets(3 << 5 | 3 << 3 | 4));
    // The first run drew 256 lines in batches of at most 252 vertices.
    ASSERT_GT(device.batchSizes.size(), 3u);
    for (size_t i = 3; i < device.batchSizes.size(); ++i)
        EXPECT_LE(device.batchSizes[i], 64);
}

// On the software display lines light the pixel centres in [x0, x1) on the
// nearest row: the last exact candidate has start -0.25, end 0 and y 0.25.
// A square drawn afterwards lights exactly its pixels.
class SoftwareCalibration : public hmtest::SoftwareDisplayTest {};

TEST_F(SoftwareCalibration, ChoosesOffsetsThatLightExactlyTheRun)
{
    TQzMiniVecDraw drawer;
    drawer.Calibrate();
    ExpectOffsets(drawer, PatternOffsets(1 << 5 | 3 << 3 | 4));
    EXPECT_EQ(drawer.GetVertexCapacity(), 256);

    ASSERT_TRUE(state->BeginDraw(false));
    ASSERT_TRUE(state->Begin2d());
    state->FillRect(TRect(0, 0, 800, 600), TColor(0, 0, 0, 1), nullptr);
    state->SetBlendMode(0);
    drawer.SetPaletteColour(1, TColor(1, 1, 1, 1), 1.0f);
    drawer.mScaleX = drawer.mScaleY = 4;
    drawer.DrawTo(100, 50, nullptr);
    hmtest::TOutline square;
    square.Rect(0, -3, 5, 0).End();
    drawer.AddGlyph(square.Data(), 0, 0);
    drawer.Flush();
    state->End2d();
    ASSERT_TRUE(state->EndDraw(true));
    const std::vector<uint32_t> screen = os::ReadSurfacePixels(*GetRenderer()->GetContext().GetFrontBuffer());
    for (int y = 45; y < 52; ++y)
        for (int x = 98; x < 107; ++x) {
            const bool inside = x >= 100 && x < 105 && y >= 47 && y < 50;
            EXPECT_EQ(screen[size_t(y) * 800 + size_t(x)] & 0xFFFFFF, inside ? 0xFFFFFFu : 0u)
                << x << "," << y;
        }
}

} // namespace
