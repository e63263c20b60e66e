#include "core/graphics/fonts/qzminivecdraw.h"
#include "core/graphics/textures/texture.h"
#include "core/platform/settings.h"
#include "core/windows/text/textlayout.h"
#include "tests/core/graphics/fonts/fonttestsupport.h"
#include "tests/core/windows/windowtestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>

using namespace hmtest;

namespace {

struct TBox {
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Empty() const { return left > right; }
};

struct TLayoutDeleter {
    void operator()(TTextLayout* layout) const { DeleteTextLayout(layout); }
};
using TLayoutPtr = std::unique_ptr<TTextLayout, TLayoutDeleter>;

class TextRender : public WindowTest {
protected:
    // What the text covers, drawn with its box at (100, 100).
    TBox Draw(const TTextLayout& layout, float scale, int maxHeight = 600)
    {
        TRecordingDevice device;
        TQzMiniVecDraw drawer(&device);
        const float position[2] = {100, 100};
        layout.RenderWith(drawer, position, maxHeight, scale, 0, 1.0f, nullptr);
        TBox box;
        for (const TDrawnLine& line : device.lines) {
            box.left = std::min(box.left, line.x0);
            box.right = std::max(box.right, line.x1);
            box.top = std::min(box.top, line.row);
            box.bottom = std::max(box.bottom, line.row + 1);
        }
        return box;
    }
    TLayoutPtr Make(const char* text, int flags)
    {
        const TColor white{1, 1, 1, 1};
        return TLayoutPtr(CreateTextLayout(text, 200, 100, flags, "", 20, &white));
    }
};

TEST_F(TextRender, ScaleTwoDoublesEveryDistanceFromTheBoxAnchor)
{
    // Placed from the box's middle, so the vertical offset counts.
    TLayoutPtr layout = Make("Hollow", kTextVCenter);
    const TBox one = Draw(*layout, 1.0f);
    const TBox two = Draw(*layout, 2.0f);
    ASSERT_FALSE(one.Empty());
    ASSERT_FALSE(two.Empty());
    const int anchorY = 100 + 50;
    EXPECT_NEAR(two.Width(), 2 * one.Width(), 2);
    EXPECT_NEAR(two.Height(), 2 * one.Height(), 2);
    EXPECT_NEAR(two.left - 100, 2 * (one.left - 100), 2);
    EXPECT_NEAR(two.top - anchorY, 2 * (one.top - anchorY), 2);
    EXPECT_NEAR(two.bottom - anchorY, 2 * (one.bottom - anchorY), 2);
    // At scale 1 the text lies inside its box.
    EXPECT_GE(one.top, 100 + 40 - 1);
    EXPECT_LE(one.bottom, 100 + 60 + 6);
}

TEST_F(TextRender, RotationTurnsTheLineAboutItsOrigin)
{
    TLayoutPtr layout = Make("Hollowmere", 0);
    const TBox flat = Draw(*layout, 1.0f);
    layout->SetRotation(90, 0, 0);
    const TBox turned = Draw(*layout, 1.0f);
    ASSERT_FALSE(turned.Empty());
    EXPECT_GT(flat.Width(), flat.Height());
    EXPECT_NEAR(turned.Height(), flat.Width(), 3);
    EXPECT_NEAR(turned.Width(), flat.Height(), 3);
    // A quarter turn clockwise about the box's corner puts the line left
    // of it, running down.
    EXPECT_LE(turned.right, 100 + 1);
    EXPECT_GE(turned.top, 100 - 1);
}

TEST_F(TextRender, LinesOutsideTheHeightAndScalesOfZeroOrLessDrawNothing)
{
    TLayoutPtr layout = Make("one<br>two<br>three", 0);
    EXPECT_TRUE(Draw(*layout, 0.0f).Empty());
    EXPECT_TRUE(Draw(*layout, -1.0f).Empty());
    const TBox all = Draw(*layout, 1.0f);
    const TBox first = Draw(*layout, 1.0f, 20);
    EXPECT_LT(first.bottom, all.bottom) << "only the first line fits 20 pixels";

    SetSetting("textspriterender", "1");
    TLayoutPtr sprite = Make("sprite", kTextVCenter);
    EXPECT_TRUE(Draw(*sprite, 0.0f).Empty());
    EXPECT_FALSE(Draw(*sprite, 2.0f).Empty());
}

// Rectangles, spacings and scales from any caller: sums and glyph places
// saturate instead of overflowing.
TEST_F(TextRender, NumbersAtTheEndsOfTheRangeDrawWithoutOverflow)
{
    TLayoutPtr layout = Make("one<br>two<br>three", 0);
    TRecordingDevice device;
    TQzMiniVecDraw drawer(&device);
    const float position[2] = {100, 100};
    layout->RenderWith(drawer, position, 600, 1.0f, INT_MAX, 1.0f, nullptr);
    EXPECT_FALSE(device.lines.empty()) << "the first line still draws";
    layout->RenderWith(drawer, position, 600, 1.0f, INT_MIN, 1.0f, nullptr);
    TTextLayout::RenderInRect(layout.get(), TRect(0, INT_MIN, 10, INT_MAX), 1.0f, 0, 1.0f, nullptr);
}

// A pen that runs past the int range along a long line, turned any way,
// and a first visible line past it: glyphs, the cursor and the underline
// are placed at the end of the range instead of overflowing. The glyphs
// on the way are spaces, which draw nothing: 11500 of them at 64 times the
// largest size take the pen some 3.2e9 quarter pixels along, between 2^31
// and 2^32, where a conversion that wraps would put the cursor far left.
TEST_F(TextRender, PensPastTheRangeArePlacedWithoutOverflow)
{
    const TColor white{1, 1, 1, 1};
    const std::string text = "<u>" + std::string(11500, ' ') + "<cursor></u>";
    TLayoutPtr layout(CreateTextLayout(text.c_str(), INT_MAX, 100, 0, "", kTextMaxFontSize, &white));
    ASSERT_NE(layout, nullptr);
    ASSERT_EQ(layout->GetLineCount(), 1);
    TRecordingDevice device;
    TQzMiniVecDraw drawer(&device);
    const float position[2] = {100, 100};
    for (const float angle : {0.0f, 90.0f, -90.0f, 180.0f, 45.0f, -135.0f}) {
        SCOPED_TRACE(angle);
        layout->SetRotation(angle, 0, 0);
        device.lines.clear();
        layout->RenderWith(drawer, position, INT_MAX, 64.0f, 0, 1.0f, nullptr);
        EXPECT_FALSE(device.lines.empty());
        if (angle != 0)
            continue;
        // The underline starts at the box, cut where the drawer's row
        // ends; the cursor lies far right of it.
        bool far = false;
        for (const TDrawnLine& line : device.lines) {
            EXPECT_GE(line.x0, 100 - 1600 - 8);
            far = far || line.x0 > (1 << 27);
        }
        EXPECT_TRUE(far) << "the cursor is drawn far along the line";
    }
    layout->SetRotation(0, 0, 0);
    layout->SetFirstVisibleLine(1.0e30f);
    layout->RenderWith(drawer, position, INT_MAX, 64.0f, 0, 1.0f, nullptr);
}

// On the game's display, hosted at scale 2.
class HostedTextRender : public TextRender {
protected:
    bool WithDisplay() const override { return true; }
};

TEST_F(HostedTextRender, TextInARenderTargetPassIsDrawnUnscaled)
{
    TLayoutPtr layout = Make("Hollow", 0);
    const TBox plain = Draw(*layout, 1.0f);
    mPlatform->GetImpl()->SetHosted(false);
    SetSetting("viewportscale", "2");
    const TBox scaled = Draw(*layout, 1.0f);
    EXPECT_NEAR(scaled.Width(), 2 * plain.Width(), 2) << "outside a pass the display scale applies";

    TDrawState* state = TDrawState::Peek();
    std::shared_ptr<TTexture> texture = TTexture::Create(256, 256, true);
    ASSERT_TRUE(texture);
    ASSERT_TRUE(state->BeginRenderTarget(texture, 0));
    const TBox inPass = Draw(*layout, 1.0f);
    state->EndRenderTarget();
    EXPECT_EQ(inPass.left, plain.left);
    EXPECT_EQ(inPass.top, plain.top);
    EXPECT_EQ(inPass.right, plain.right);
    EXPECT_EQ(inPass.bottom, plain.bottom);
}

TEST_F(HostedTextRender, ABoxFarOffTheScreenIsPlacedWithoutOverflow)
{
    TLayoutPtr layout = Make("Hollow", 0);
    mPlatform->GetImpl()->SetHosted(false);
    SetSetting("viewportscale", "2");
    TRecordingDevice device;
    TQzMiniVecDraw drawer(&device);
    for (float far : {2.1e9f, -2.1e9f}) {
        const float position[2] = {far, far};
        layout->RenderWith(drawer, position, 600, 1.0f, 0, 1.0f, nullptr);
    }
}

} // namespace
