/*
 * Tests the software mouse pointer. Pixel conversion to premultiplied entries and compositing of
 * runs are checked on raw pixels. The fixture then drives a TMouseCursor on a windowed 800 × 600
 * display whose front buffer starts grey, and checks what is drawn and what is restored. Time
 * comes from a fake clock made current by TScopedClock, so Poll's 16 ms limit is governed by
 * Advance. PollAt replays the order of real events: a position report, a move, then a thread poll.
 * The last test runs a real cursor thread while the main thread keeps changing the pointer.
 */
#include "core/graphics/cursor/mousecursor.h"
#include "core/graphics/display/drawstate.h"
#include "core/graphics/display/renderer.h"
#include "core/graphics/textures/renderertextures.h"
#include "core/graphics/textures/texture.h"
#include "core/os/display/display.h"
#include "core/os/system/clock.h"
#include "core/os/thread/cursorthread.h"
#include "core/platform/settings.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <mutex>
#include <vector>

namespace {

using TBgra = std::array<uint8_t, 4>;

// A texture of width × height with alpha, pixels given row by row.
std::shared_ptr<TTexture> Image(int width, int height, const std::vector<TBgra>& pixels)
{
    // The index is (y × pitch + x) × 4, so this code treats pitch as counted in pixels, not bytes.
    auto texture = TTexture::Create(width, height, true);
    EXPECT_TRUE(texture);
    uint8_t* bits = nullptr;
    int pitch = 0;
    EXPECT_TRUE(texture->Lock(bits, pitch));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int i = 0; i < 4; ++i)
                bits[(size_t(y) * size_t(pitch) + size_t(x)) * 4 + size_t(i)] =
                    pixels[size_t(y * width + x)][size_t(i)];
    texture->Unlock();
    return texture;
}

// Bytes are B, G, R, A: kKey is opaque magenta and kRed is opaque red.
constexpr TBgra kKey{255, 0, 255, 255};
constexpr TBgra kRed{0, 0, 255, 255};

TEST(CursorPixelTest, EntriesArePremultipliedInTheDisplayFormat)
{
    struct Case {
        const char* label;
        os::TPixelFormat format;
        int alpha, red, green, blue;
        TMouseCursor::TEntry expected;
    };
    // The expected values fit component × alpha kept to each field's top bits. 255 × 255 = 65025,
    // whose top five bits are 31 and top six 63; 255 × 128 = 32640 gives 15; inverseAlpha is 255 −
    // alpha, so 128 gives 127. For 24 bits the product stays unshifted: 1 × 10 = 10.
    const Case cases[] = {
        {"opaque white, 32 bits", os::kFormatX8R8G8B8, 255, 255, 255, 255, {65025, 65025, 65025, 0}},
        {"opaque white, 565", os::kFormatR5G6B5, 255, 255, 255, 255, {31 << 11, 63 << 5, 31, 0}},
        {"half red, 565", os::kFormatR5G6B5, 128, 255, 0, 0, {15 << 11, 0, 0, 127}},
        {"half red, 555", os::kFormatX1R5G5B5, 128, 255, 0, 0, {15 << 10, 0, 0, 127}},
        {"24 bits", os::kFormatR8G8B8, 10, 1, 2, 3, {10, 20, 30, 245}},
    };
    for (const Case& c : cases) {
        const TMouseCursor::TEntry e =
            TMouseCursor::ConvertCursorPixel(c.format, c.alpha, c.red, c.green, c.blue);
        EXPECT_EQ(
            (std::array<int, 4>{e.red, e.green, e.blue, e.inverseAlpha}),
            (std::array<int, 4>{c.expected.red, c.expected.green, c.expected.blue, c.expected.inverseAlpha}))
            << c.label;
    }
}

TEST(CursorPixelTest, CompositingOpaqueWhite)
{
    const TMouseCursor::TRun run32{
        0, 0, {TMouseCursor::ConvertCursorPixel(os::kFormatX8R8G8B8, 255, 255, 255, 255)}};
    uint8_t pixel32[4] = {10, 20, 30, 40};
    TMouseCursor::CompositeRuns({run32}, os::kFormatX8R8G8B8, pixel32, 4);
    // An opaque entry leaves nothing of the old pixel: 65025 >> 8 = 254 per colour byte, and the
    // fourth byte stays 40.
    EXPECT_EQ((std::array<int, 4>{pixel32[0], pixel32[1], pixel32[2], pixel32[3]}),
              (std::array<int, 4>{254, 254, 254, 40}));

    // This run starts at x = 1 in a 4-byte row of two 16-bit pixels, so only the second pixel is
    // written.
    const TMouseCursor::TRun run16{
        1, 0, {TMouseCursor::ConvertCursorPixel(os::kFormatR5G6B5, 255, 255, 255, 255)}};
    uint16_t pixels16[2] = {0x1234, 0x0841};
    TMouseCursor::CompositeRuns({run16}, os::kFormatR5G6B5, reinterpret_cast<uint8_t*>(pixels16), 4);
    EXPECT_EQ(pixels16[0], 0x1234) << "only the run's pixels change";
    EXPECT_EQ(pixels16[1], 0xffff) << "31, 63, 31";
}

// A windowed 800 x 600 display with the texture bridge.
class MouseCursorTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Order matters here: the texture bridge and a fresh draw state come before the display is
        // set, and the cursor is built on that display's context.
        InstallRendererTextures();
        TDrawState::Destroy();
        TDrawState::Get();
        mRenderer = GetRenderer();
        mRenderer->SetDisplay(800, 600, false, false, true, false);
        ASSERT_TRUE(mRenderer->IsDisplayReady());
        mFront = mRenderer->GetContext().GetFrontBuffer();
        ASSERT_TRUE(mFront);
        mCursor = std::make_unique<TMouseCursor>(mRenderer->GetContext());
        // A grey screen to restore.
        os::TBltFx fx;
        fx.fillColor = mFront->Codec().Pack(0xFF404040);
        mFront->Blt(nullptr, nullptr, nullptr, os::kBltColorFill, &fx);
    }
    void TearDown() override
    {
        mCursor.reset();
        TDrawState::Destroy();
        UninstallRendererTextures();
        SettingsMap().clear();
    }
    uint32_t Front(int x, int y) const
    {
        // Reads one pixel through the surface's codec and masks off the top byte, leaving the RGB
        // value.
        return mFront->Codec().Read(mFront->Row(uint32_t(y)) + size_t(x) * mFront->Codec().BytesPerPixel()) &
               0xFFFFFF;
    }
    // The mouse moves (the window procedure reports it), then the thread polls.
    void PollAt(int x, int y)
    {
        mCursor->SetPointerPosition(x, y);
        mCursor->MoveMouseCursor(x, y);
        // 20 ms is more than the 16 ms minimum gap, so this poll is allowed to redraw.
        mClock.Advance(20);
        mCursor->Poll();
    }

    os::TFakeClock mClock{1000};
    os::TScopedClock mScopedClock{mClock};
    TRenderer* mRenderer = nullptr;
    std::shared_ptr<os::TSurface> mFront;
    std::unique_ptr<TMouseCursor> mCursor;
};

TEST_F(MouseCursorTest, RunsSkipTheKeyColourOrZeroAlpha)
{
    // Row 0: key, near-key (250, 0, 250), (250, 1, 250), red.
    // Row 1: red, key, red, a zero-alpha red.
    const TBgra nearKey{250, 0, 250, 255};
    const TBgra notKey{250, 1, 250, 255};
    const TBgra clear{0, 0, 255, 0};
    auto image = Image(4, 2, {kKey, nearKey, notKey, kRed, kRed, kKey, kRed, clear});
    std::vector<TMouseCursor::TRun> runs;
    ASSERT_TRUE(TMouseCursor::BuildRuns(image, false, os::kFormatX8R8G8B8, runs));
    struct Span {
        int x, y;
        size_t length;
    };
    // Row 0: key and near-key are skipped, and the run starts at x = 2. Row 1: the key splits the
    // reds, and the zero-alpha red still joins the last run.
    const std::vector<Span> normal{{2, 0, 2}, {0, 1, 1}, {2, 1, 2}};
    ASSERT_EQ(runs.size(), normal.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].x, normal[i].x);
        EXPECT_EQ(runs[i].y, normal[i].y);
        EXPECT_EQ(runs[i].pixels.size(), normal[i].length);
    }
    // pixels[1] of the third run is the zero-alpha red, drawn opaque.
    EXPECT_EQ(runs[2].pixels[1].inverseAlpha, 0) << "normal images draw opaque";

    ASSERT_TRUE(TMouseCursor::BuildRuns(image, true, os::kFormatX8R8G8B8, runs));
    // In busy mode row 0 is one run of four, and row 1 stops before the zero-alpha pixel.
    ASSERT_EQ(runs.size(), 2u) << "busy images hide alpha 0 only";
    EXPECT_EQ(runs[1].pixels.size(), 3u);

    auto allKey = Image(2, 2, {kKey, kKey, kKey, kKey});
    ASSERT_TRUE(TMouseCursor::BuildRuns(allKey, false, os::kFormatX8R8G8B8, runs));
    // An all-key image gives no runs, yet BuildRuns still succeeds.
    EXPECT_TRUE(runs.empty());
}

TEST_F(MouseCursorTest, PollDrawsAtTheHotSpotAndRestoresTheBackground)
{
    // A 4 × 4 red square; hot spot (1, 1).
    auto image = Image(4, 4, std::vector<TBgra>(16, kRed));
    // With hot spot (1, 1), a pointer at (100, 100) puts the image at 99..102 on both axes.
    ASSERT_TRUE(mCursor->SetMouseImage(image, 1, 1, false));
    mCursor->UpdateScreenRect();
    PollAt(100, 100);
    // 255 × 255 >> 8 = 254, which is 0xFE.
    EXPECT_EQ(Front(99, 99), 0xFE0000u) << "(255 × 255) >> 8";
    EXPECT_EQ(Front(102, 102), 0xFE0000u);
    EXPECT_EQ(Front(103, 103), 0x404040u);
    EXPECT_EQ(Front(98, 98), 0x404040u);

    // A small move: the overlap comes from the old background, so leaving
    // again shows the grey screen, not the old pointer.
    PollAt(102, 101);
    EXPECT_EQ(Front(99, 99), 0x404040u);
    EXPECT_EQ(Front(104, 103), 0xFE0000u);
    PollAt(300, 300);
    for (int y = 95; y < 110; ++y)
        for (int x = 95; x < 110; ++x)
            ASSERT_EQ(Front(x, y), 0x404040u) << x << "," << y;

    // Polls come at most every 16 ms.
    mCursor->SetPointerPosition(200, 200);
    mCursor->MoveMouseCursor(200, 200);
    mClock.Advance(5);
    mCursor->Poll();
    EXPECT_EQ(Front(299, 299), 0xFE0000u);
    EXPECT_EQ(Front(199, 199), 0x404040u);
}

TEST_F(MouseCursorTest, WhatIsNotDrawn)
{
    // Poll's result tells the thread whether to keep polling.
    EXPECT_FALSE(mCursor->Poll()) << "nothing to show: the thread idles";
    auto image = Image(4, 4, std::vector<TBgra>(16, kRed));
    ASSERT_TRUE(mCursor->SetMouseImage(image, 0, 0, false));
    mCursor->UpdateScreenRect();
    PollAt(10, 10);
    ASSERT_EQ(Front(10, 10), 0xFE0000u);
    mClock.Advance(20);
    EXPECT_TRUE(mCursor->Poll()) << "a pointer on screen: the thread polls at 16 ms";

    // A windowed move event leaves the drawing to the next poll.
    mCursor->MoveMouseCursor(50, 50);
    EXPECT_EQ(Front(50, 50), 0x404040u);
    EXPECT_EQ(Front(10, 10), 0xFE0000u);

    // A pointer whose rectangle only touches the right edge is not drawn.
    PollAt(800, 20);
    EXPECT_EQ(Front(10, 10), 0x404040u) << "the old one was erased";
    EXPECT_EQ(Front(799, 20), 0x404040u);

    // An empty busy image: the busy kind is off and nothing is shown until
    // a normal image is set again.
    auto busy = Image(4, 4, std::vector<TBgra>(16, TBgra{255, 0, 0, 255}));
    ASSERT_TRUE(mCursor->SetMouseImage(busy, 0, 0, true));
    EXPECT_TRUE(mCursor->IsBusyActive());
    // Setting a null busy image turns busy mode off and leaves no pointer size.
    ASSERT_TRUE(mCursor->SetMouseImage(nullptr, 0, 0, true));
    EXPECT_FALSE(mCursor->IsBusyActive());
    EXPECT_EQ(mCursor->GetCursorWidth(), 0);
    PollAt(30, 30);
    EXPECT_EQ(Front(30, 30), 0x404040u);
    ASSERT_TRUE(mCursor->SetMouseImage(image, 0, 0, false));
    PollAt(40, 40);
    EXPECT_EQ(Front(40, 40), 0xFE0000u);
}

// Drawing nothing still takes the save-and-restore path, and nothing is left behind after the
// move.
TEST_F(MouseCursorTest, AllKeyImageStillSavesAndRestores)
{
    auto image = Image(4, 4, std::vector<TBgra>(16, kKey));
    ASSERT_TRUE(mCursor->SetMouseImage(image, 0, 0, false));
    mCursor->UpdateScreenRect();
    PollAt(10, 10);
    EXPECT_EQ(Front(10, 10), 0x404040u);
    PollAt(20, 20);
    EXPECT_EQ(Front(10, 10), 0x404040u);
}

TEST_F(MouseCursorTest, PresentDrawsIntoTheBackBufferAndTakesItOutAgain)
{
    // A second install returns the same pointer instance.
    TMouseCursor* installed = InstallMouseCursor();
    ASSERT_NE(installed, nullptr);
    EXPECT_EQ(InstallMouseCursor(), installed);
    auto image = Image(2, 2, std::vector<TBgra>(4, kRed));
    ASSERT_TRUE(installed->SetMouseImage(image, 0, 0, false));
    installed->SetPointerPosition(5, 6);
    installed->MoveMouseCursor(5, 6);
    const auto back = mRenderer->GetContext().GetBackBuffer();
    auto backAt = [&](int x, int y) {
        return back->Codec().Read(back->Row(uint32_t(y)) + size_t(x) * back->Codec().BytesPerPixel()) &
               0xFFFFFF;
    };
    const uint32_t before = backAt(5, 6);
    // The back-buffer path: prepare surfaces, draw into the buffer, then restore the saved pixels.
    ASSERT_TRUE(installed->PrepareSurfaces());
    installed->DrawInto(*back);
    EXPECT_EQ(backAt(5, 6), 0xFE0000u);
    EXPECT_EQ(backAt(6, 7), 0xFE0000u);
    installed->RestoreBackground(*back);
    EXPECT_EQ(backAt(5, 6), before);
    RemoveMouseCursor();
}

TEST_F(MouseCursorTest, BusyImageAsHardwarePointerNeedsTheSystem)
{
    // Headless drivers make no system pointers: the busy image is refused
    // and the software pointer keeps showing the normal one.
    SetSetting("activex", "1");
    auto image = Image(4, 4, std::vector<TBgra>(16, kRed));
    ASSERT_TRUE(mCursor->SetMouseImage(image, 0, 0, false));
    mCursor->UpdateScreenRect();
    auto busy = Image(4, 4, std::vector<TBgra>(16, TBgra{255, 0, 0, 255}));
    EXPECT_FALSE(mCursor->SetMouseImage(busy, 0, 0, true));
    EXPECT_FALSE(mCursor->HasHardwareCursor());
    EXPECT_FALSE(mCursor->IsBusyActive());
    PollAt(10, 10);
    EXPECT_EQ(Front(10, 10), 0xFE0000u);
}

TEST_F(MouseCursorTest, TheThreadDrawsWhileTheMainThreadChangesThings)
{
    auto image = Image(4, 4, std::vector<TBgra>(16, kRed));
    auto other = Image(6, 6, std::vector<TBgra>(36, kKey));
    ASSERT_TRUE(mCursor->SetMouseImage(image, 0, 0, false));
    mCursor->UpdateScreenRect();
    std::atomic<int> polls{0};
    // The sleep callback advances the fake clock by 16 ms, so every poll is due. It also counts
    // polls and yields so the main thread gets time.
    os::TCursorThread thread([&] { return mCursor->Poll(); },
                             [&](uint32_t) {
                                 mClock.Advance(16);
                                 ++polls;
                                 std::this_thread::yield();
                             });
    // Positions stay inside the screen. The image changes at i = 0, 50, 100 and 150, and
    // visibility at i = 0, 60, 120 and 180.
    for (int i = 0; i < 200; ++i) {
        mCursor->SetPointerPosition(i * 3 % 790, i * 7 % 590);
        mCursor->MoveMouseCursor(i * 3 % 790, i * 7 % 590);
        if (i % 50 == 0) {
            ASSERT_TRUE(mCursor->SetMouseImage(i % 100 ? other : image, 1, 1, false));
        }
        if (i % 60 == 0)
            mCursor->ShowCursor(i % 120 != 0);
    }
    // Waiting for 50 polls makes the drawing overlap the changes. The thread is stopped before
    // TearDown destroys the cursor.
    while (polls.load() < 50)
        std::this_thread::yield();
    thread.Stop();
    mCursor->ShowCursor(true);
    // The test passes by finishing, without a crash or a hang.
    SUCCEED();
}

} // namespace
