/*
 * Tests for the surface layer: colour fills in each pixel format, blits that convert between
 * formats, the format checks, stretching and overlapping copies, the error codes returned for bad
 * calls, lock geometry, and front-buffer change reporting. RawAt and SetRaw read and write a
 * pixel's stored bytes directly, without the surface codec, so the tests compare exact stored
 * encodings. Most tests are driven by a table of cases. Each case builds fresh free-standing
 * surfaces, and SCOPED_TRACE names the failing case.
 */
#include "displaytestsupport.h"

#include <cstring>

namespace {

using namespace displaytest;

// Copies only BytesPerPixel bytes into a zeroed word, so for 2- and 3-byte formats the upper bytes
// of the result stay zero, in the host's byte order.
uint32_t RawAt(const TSurface& s, int x, int y)
{
    uint32_t raw = 0;
    std::memcpy(&raw, s.Row(uint32_t(y)) + size_t(x) * s.GetFormat().BytesPerPixel(),
                s.GetFormat().BytesPerPixel());
    return raw;
}

// Writes only the low BytesPerPixel bytes of raw, in host byte order, so bits above the format's
// width are dropped.
void SetRaw(TSurface& s, int x, int y, uint32_t raw)
{
    std::memcpy(s.Row(uint32_t(y)) + size_t(x) * s.GetFormat().BytesPerPixel(), &raw,
                s.GetFormat().BytesPerPixel());
}

// The engine's fill value: per channel (component x mask, truncated) AND mask.
uint32_t EngineFillValue(const TPixelFormat& f, double r, double g, double b, double a)
{
    // For X8R8G8B8 green, 0.5 * 0xFF00 is 0x7F80, and the AND gives 0x7F00. For R5G6B5 blue, 0.25
    // * 0x1F is 7.75, which truncates to 7. Masks of zero contribute nothing, so X formats get a
    // zero alpha field.
    auto part = [](double c, uint32_t mask) { return uint32_t(c * double(mask)) & mask; };
    return part(a, f.alphaMask) + part(b, f.blueMask) + part(g, f.greenMask) + part(r, f.redMask);
}

struct TFillCase {
    const char* name;
    TPixelFormat format;
    uint32_t raw;      // expected stored value for (1, 0.5, 0.25, 0.75)
    // A field of zero bits reads back as opaque FF, as the X and R5G6B5 rows show.
    uint32_t readBack; // the pixel as A8R8G8B8
};

TEST(SurfaceFormats, ColourFillPerFormat)
{
    // Widening repeats a channel's top bits into its low bits. For R5G6B5, green 31 becomes 31<<2
    // | 31>>4 = 0x7D, and blue 7 becomes 7<<3 | 7>>2 = 0x39.
    const TFillCase cases[] = {
        {"X8R8G8B8", kFormatX8R8G8B8, 0x00FF7F3F, 0xFFFF7F3F},
        {"A8R8G8B8", kFormatA8R8G8B8, 0xBFFF7F3F, 0xBFFF7F3F},
        {"R5G6B5", kFormatR5G6B5, 0xFBE7, 0xFFFF7D39}, // 31, 31 of 63, 7, widened
        {"X1R5G5B5", kFormatX1R5G5B5, 0x7DE7, 0xFFFF7B39},
        {"A4R4G4B4", kFormatA4R4G4B4, 0xBF73, 0xBBFF7733},
        {"R8G8B8", kFormatR8G8B8, 0xFF7F3F, 0xFFFF7F3F},
    };
    for (const TFillCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<TSurface> s = TSurface::MakeFreeStanding(8, 4, c.format);
        TBltFx fx;
        fx.fillColor = EngineFillValue(c.format, 1.0, 0.5, 0.25, 0.75);
        // Rectangles hold left, top, right, bottom, with right and bottom exclusive, so this fills
        // x 2..5 and y 1..2 and leaves a zero border.
        const TPixelRect r{2, 1, 6, 3};
        ASSERT_EQ(s->Blt(&r, nullptr, nullptr, kBltColorFill | kBltWait, &fx), kResultOk);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool inside = x >= 2 && x < 6 && y >= 1 && y < 3;
                ASSERT_EQ(RawAt(*s, x, y), inside ? c.raw : 0u) << x << ", " << y;
            }
        // Reads pixel (2, 1), which is inside the fill, through the codec to check decoding as
        // well as storage.
        EXPECT_EQ(s->Codec().Read(s->Row(1) + 2 * c.format.BytesPerPixel()), c.readBack);
    }
}

struct TConvertCase {
    TPixelFormat from;
    uint32_t raw;
    TPixelFormat to;
    uint32_t expected;
};

TEST(SurfaceFormats, BlitsConvertBetweenFormats)
{
    // Narrowing keeps each channel's high bits. For example, 0x12345678 to A4R4G4B4 keeps 1, 3, 5
    // and 7, and 0x80FF8040 to R5G6B5 gives 31, 32 and 8.
    const TConvertCase cases[] = {
        {kFormatA8R8G8B8, 0x80FF8040, kFormatR5G6B5, (31u << 11) | (32u << 5) | 8u},
        {kFormatA8R8G8B8, 0x12345678, kFormatA4R4G4B4, 0x1357},
        {kFormatR5G6B5, 0xF81F, kFormatX8R8G8B8, 0xFFFF00FF},
        {kFormatX1R5G5B5, 0x7FFF, kFormatA8R8G8B8, 0xFFFFFFFF},
        {kFormatX1R5G5B5, 0x4210, kFormatA8R8G8B8, 0xFF848484},
        {kFormatA4R4G4B4, 0x8F40, kFormatA8R8G8B8, 0x88FF4400},
        {kFormatX8R8G8B8, 0x00123456, kFormatA8R8G8B8, 0xFF123456},
        {kFormatR8G8B8, 0xABCDEF, kFormatX8R8G8B8, 0xFFABCDEF},
        {kFormatA8R8G8B8, 0x00FFFFFF, kFormatX1R5G5B5, 0x7FFF},
        {kFormatR5G6B5, 0x07E0, kFormatR8G8B8, 0x00FF00},
    };
    for (const TConvertCase& c : cases) {
        SCOPED_TRACE(FormatName(c.from) + " -> " + FormatName(c.to));
        std::shared_ptr<TSurface> src = TSurface::MakeFreeStanding(2, 2, c.from);
        std::shared_ptr<TSurface> dst = TSurface::MakeFreeStanding(2, 2, c.to);
        // All four source pixels hold the same value, so (1, 1) checks conversion without
        // depending on pixel position.
        for (int i = 0; i < 4; ++i)
            SetRaw(*src, i % 2, i / 2, c.raw);
        ASSERT_EQ(dst->Blt(nullptr, src.get(), nullptr, kBltWait, nullptr), kResultOk);
        EXPECT_EQ(RawAt(*dst, 1, 1), c.expected);
    }
}

TEST(SurfaceFormats, DescribesSupportedFormatsOnly)
{
    EXPECT_TRUE(IsSupportedColorFormat(kFormatR8G8B8));
    EXPECT_FALSE(IsSupportedColorFormat(kFormatZ16));
    TPixelFormat overlapping = kFormatR5G6B5;
    overlapping.greenMask = 0x0FE0;
    EXPECT_FALSE(IsSupportedColorFormat(overlapping));
    TPixelFormat gap = kFormatX8R8G8B8;
    gap.redMask = 0xF0F000;
    EXPECT_FALSE(IsSupportedColorFormat(gap));
    EXPECT_TRUE(IsSupportedDepthFormat(kFormatZ24X8));
    EXPECT_EQ(FormatName(kFormatX1R5G5B5), "X1R5G5B5");
}

TEST(SurfaceBlits, StretchesWithPointSamplingAndCopiesOverlaps)
{
    std::shared_ptr<TSurface> src = TSurface::MakeFreeStanding(2, 2, kFormatX8R8G8B8);
    SetRaw(*src, 0, 0, 0x11);
    SetRaw(*src, 1, 0, 0x22);
    SetRaw(*src, 0, 1, 0x33);
    SetRaw(*src, 1, 1, 0x44);
    std::shared_ptr<TSurface> dst = TSurface::MakeFreeStanding(4, 4, kFormatX8R8G8B8);
    // Null rectangles mean whole surfaces, so a 2x2 source stretches to fill the 4x4 destination,
    // and each source pixel covers a 2x2 block.
    ASSERT_EQ(dst->Blt(nullptr, src.get(), nullptr, 0, nullptr), kResultOk);
    const uint32_t expected[4][4] = {{0x11, 0x11, 0x22, 0x22},
                                     {0x11, 0x11, 0x22, 0x22},
                                     {0x33, 0x33, 0x44, 0x44},
                                     {0x33, 0x33, 0x44, 0x44}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(RawAt(*dst, x, y), expected[y][x]);

    // Overlapping copy within one surface, downwards and to the right.
    std::shared_ptr<TSurface> s = TSurface::MakeFreeStanding(4, 4, kFormatR5G6B5);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            SetRaw(*s, x, y, uint32_t(y * 4 + x));
    const TPixelRect from{0, 0, 3, 3};
    // The source 0..2 and destination 1..3 overlap. The expected values are the ones from before
    // the copy, so no pixel may be read after it has been overwritten.
    ASSERT_EQ(s->BltFast(1, 1, s.get(), &from, 0), kResultOk);
    for (int y = 1; y < 4; ++y)
        for (int x = 1; x < 4; ++x)
            EXPECT_EQ(RawAt(*s, x, y), uint32_t((y - 1) * 4 + (x - 1)));
}

TEST(SurfaceBlits, RefusesWhatItCannotDo)
{
    std::shared_ptr<TSurface> a = TSurface::MakeFreeStanding(4, 4, kFormatX8R8G8B8);
    std::shared_ptr<TSurface> z = TSurface::MakeFreeStanding(4, 4, kFormatZ16);
    const TPixelRect outside{2, 2, 6, 6};
    const TPixelRect inside{0, 0, 2, 2};
    // The destination's right and bottom of 6 lie beyond the 4x4 surface.
    EXPECT_EQ(a->Blt(&outside, a.get(), &inside, 0, nullptr), kResultInvalidRect);
    // A 2x2 copy placed at (3, 3) would end at 5.
    EXPECT_EQ(a->BltFast(3, 3, a.get(), &inside, 0), kResultInvalidRect);
    // A depth source cannot be converted into a colour surface.
    EXPECT_EQ(a->Blt(nullptr, z.get(), nullptr, 0, nullptr), kResultUnsupported);
    // A colour fill with no TBltFx has no fill value to use.
    EXPECT_EQ(a->Blt(nullptr, nullptr, nullptr, kBltColorFill, nullptr), kResultInvalidParams);
    TLockedRect locked;
    ASSERT_EQ(a->Lock(nullptr, locked, kLockWait), kResultOk);
    EXPECT_EQ(a->Lock(nullptr, locked, kLockWait), kResultSurfaceBusy);
    // Surface a is still locked, so using it as a source fails as busy.
    EXPECT_EQ(z->Blt(nullptr, a.get(), nullptr, 0, nullptr), kResultSurfaceBusy);
    EXPECT_EQ(a->Unlock(), kResultOk);
    EXPECT_EQ(a->Unlock(), kResultNotLocked);
    TBltFx fx;
    fx.fillColor = 0xFFFF;
    // A fill on a depth surface stores fillColor as its raw value.
    EXPECT_EQ(z->Blt(nullptr, nullptr, nullptr, kBltColorFill, &fx), kResultOk);
    EXPECT_EQ(RawAt(*z, 3, 3), 0xFFFFu);
}

TEST(SurfaceBlits, LockGivesTheRectangleAtThePitch)
{
    std::shared_ptr<TSurface> s = TSurface::MakeFreeStanding(5, 3, kFormatR8G8B8);
    // Five R8G8B8 pixels take 15 bytes, and rows are padded to 16.
    EXPECT_EQ(s->Pitch(), 16); // 15 bytes rounded up to a 4-byte row
    const TPixelRect r{1, 2, 3, 3};
    TLockedRect locked;
    ASSERT_EQ(s->Lock(&r, locked, 0), kResultOk);
    // The rectangle's left is 1 pixel of 3 bytes, on row 2.
    EXPECT_EQ(locked.bits, s->Row(2) + 3);
    EXPECT_EQ(locked.pitch, 16);
    s->Unlock();
    const TPixelRect bad{4, 0, 6, 1};
    EXPECT_EQ(s->Lock(&bad, locked, 0), kResultInvalidRect);
    // A failed lock also clears the returned pointer.
    EXPECT_EQ(locked.bits, nullptr);
}

// A frame blitted to the front buffer copies and reports only the pixels
// that differ from the picture shown, found over rows far longer than the
// blocks they are compared in: the reported rectangle is exactly the
// changed pixels' bounds, wherever in a row they lie.
TEST(SurfaceBlits, AFrameOnTheFrontReportsExactlyTheChangedPixels)
{
    constexpr int kWidth = 1000, kHeight = 3;
    std::shared_ptr<TDisplay> display;
    ASSERT_EQ(TDisplay::Create(FixedConfig(), nullptr, display), kResultOk);
    ASSERT_EQ(display->SetCooperativeLevel(1, kCoopNormal), kResultOk);
    display->SetWindowRect(0, 0, kWidth, kHeight);
    TSurfaceDesc desc;
    desc.caps = kCapsPrimary;
    std::shared_ptr<TSurface> front, back;
    ASSERT_EQ(display->CreateSurface(desc, front), kResultOk);
    desc.width = kWidth;
    desc.height = kHeight;
    desc.caps = kCapsOffscreenPlain;
    ASSERT_EQ(display->CreateSurface(desc, back), kResultOk);
    std::vector<TPixelRect> reported;
    // Collects each rectangle the core reports after writing to the front buffer.
    display->Core()->SetFrontChangedHook([&](const TPixelRect& r) { reported.push_back(r); });

    struct TPoint {
        int x, y;
        uint32_t flip; // the bits of the raw pixel that change
    };
    struct TCase {
        const char* name;
        std::vector<TPoint> changed;
        // The cases at 63 and 64 sit on either side of the block edge their names refer to.
        TPixelRect bounds; // empty: nothing reported
    } const cases[] = {
        {"nothing", {}, {}},
        {"the first pixel", {{0, 0, 1}}, {0, 0, 1, 1}},
        {"the last pixel of a block", {{63, 1, 0x100}}, {63, 1, 64, 2}},
        {"the first pixel of the next block", {{64, 1, 1}}, {64, 1, 65, 2}},
        {"a pixel in the middle", {{500, 2, 0x10000}}, {500, 2, 501, 3}},
        {"the last pixel", {{999, 2, 1}}, {999, 2, 1000, 3}},
        {"two in one row", {{70, 1, 1}, {600, 1, 1}}, {70, 1, 601, 2}},
        {"far apart", {{1, 0, 1}, {998, 2, 0x100}}, {1, 0, 999, 3}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The picture shown: a different value in every pixel, on both.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // Masking to 0x7F7F7F keeps each byte's top bit clear. The flips only touch bits
                // 0, 8 and 16.
                SetRaw(*back, x, y, uint32_t(y * kWidth + x) * 0x010203u & 0x7F7F7F);
                SetRaw(*front, x, y, RawAt(*back, x, y));
            }
        for (const TPoint& p : c.changed)
            SetRaw(*back, p.x, p.y, RawAt(*back, p.x, p.y) ^ p.flip);
        reported.clear();
        ASSERT_EQ(front->Blt(nullptr, back.get(), nullptr, kBltWait, nullptr), kResultOk);
        if (c.bounds.IsEmpty()) {
            EXPECT_TRUE(reported.empty());
        } else {
            // However many pixels changed, one bounding rectangle is expected.
            ASSERT_EQ(reported.size(), 1u);
            EXPECT_EQ(reported[0], c.bounds);
        }
        // The front buffer must match the back buffer whether or not anything was reported.
        EXPECT_EQ(ReadSurfacePixels(*front), ReadSurfacePixels(*back));
    }
    // Clears the hook before reported, which the lambda captures by reference, goes out of scope.
    display->Core()->SetFrontChangedHook({});
}

} // namespace
