/*
 * Tests of the image widget: its size taken from a texture, a scale and a quarter turn; when it
 * flags itself opaque; and each setter marking the manager dirty. Textures come from the fixture's
 * MakeTexture, which needs the display the fixture provides.
 */
#include "core/windows/widgets/image.h"
#include "tests/core/windows/widgets/widgettestsupport.h"

#include <gtest/gtest.h>

using namespace hmtest;

namespace {

using Image = WidgetTest;

TEST_F(Image, SizeFollowsTextureScaleAndQuarterTurn)
{
    struct Case {
        int width, height;
        float scale;
        bool rotated;
        int expectW, expectH;
    };
    // Sizes are scaled and then rounded: 101 x 1.5 = 151.5 gives 152, and 40 x 1.5 gives 60. A
    // quarter turn swaps width and height.
    const Case cases[] = {
        {100, 40, 1.0f, false, 100, 40}, {100, 40, 1.0f, true, 40, 100}, {101, 40, 1.5f, false, 152, 60},
        {101, 40, 1.5f, true, 60, 152},  {64, 32, 0.5f, false, 32, 16},
    };
    for (const Case& c : cases) {
        TImage image;
        image.SetRotated(c.rotated);
        image.SetTexture(MakeTexture(c.width, c.height, false), c.scale);
        EXPECT_EQ(image.GetWidth(), c.expectW) << c.width << "x" << c.height << " at " << c.scale;
        EXPECT_EQ(image.GetHeight(), c.expectH) << c.width << "x" << c.height << " at " << c.scale;
    }
}

TEST_F(Image, TurningResizesOnlyOnAChangeAndANullTextureKeepsTheSize)
{
    TImage image;
    image.SetTexture(MakeTexture(100, 40, false), 1.0f);
    image.SetRotated(true);
    EXPECT_EQ(image.GetWidth(), 40);
    image.SetSize(70, 70);
    image.SetRotated(true); // no change: no resize
    EXPECT_EQ(image.GetWidth(), 70);
    // A null texture with a new scale keeps the size set by hand and clears HasImage.
    image.SetTexture(nullptr, 2.0f);
    EXPECT_EQ(image.GetWidth(), 70);
    EXPECT_FALSE(image.HasImage());
}

TEST_F(Image, OpaqueOnlyAtFullAlphaOverATextureWithoutAlpha)
{
    struct Case {
        bool textureAlpha;
        float alpha;
        bool opaque;
    };
    // Only a texture without alpha at alpha 1 covers what lies beneath; half alpha or a texture
    // with alpha clears the flag.
    const Case cases[] = {{false, 1.0f, true}, {false, 0.5f, false}, {true, 1.0f, false}};
    for (const Case& c : cases) {
        TImage image;
        EXPECT_TRUE(image.GetFlags() & kWindowOpaque);
        image.SetTexture(MakeTexture(8, 8, c.textureAlpha), 1.0f);
        image.SetAlpha(c.alpha);
        EXPECT_EQ((image.GetFlags() & kWindowOpaque) != 0, c.opaque) << c.textureAlpha << " " << c.alpha;
    }
    TImage bare;
    // SetAlpha recomputes the flag, so an image with no texture loses the opaque flag it started
    // with.
    bare.SetAlpha(1.0f);
    EXPECT_FALSE(bare.GetFlags() & kWindowOpaque) << "no texture, nothing covered";
}

TEST_F(Image, ChangesInvalidateTheScreen)
{
    TImage image;
    const auto changes = {+[](TImage& i) { i.SetFlip(TImage::kFlipHorizontal | TImage::kFlipVertical); },
                          +[](TImage& i) { i.SetAlpha(0.25f); },
                          +[](TImage& i) { i.SetTexture(nullptr, 1.0f); }};
    for (auto change : changes) {
        // Moving the clock and drawing a frame leaves the manager clean, so a dirty flag
        // afterwards comes from the change alone.
        mClock.Advance(500);
        mManager->DrawFrame();
        ASSERT_FALSE(mManager->IsDirty());
        change(image);
        EXPECT_TRUE(mManager->IsDirty());
    }
    // 3 is the two flip flags combined, kept as they were set.
    EXPECT_EQ(image.GetFlip(), 3);
}

} // namespace
