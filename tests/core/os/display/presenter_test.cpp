/*
 * Checks that TPresenter copies a display's front buffer into an SDL window, and when it does so.
 * Each fixture test gets a hidden 64x48 window, a windowed display at normal cooperation, a
 * primary front surface and a 64x48 offscreen back buffer. A blit or flip to the front buffer
 * presents straight away. Drawing to the front under the mouse mutex only marks the presenter
 * dirty until PresentIfDirty, which copies just the reported rectangles. Free tests cover
 * letterboxing through FitPicture and MapWindowToPicture, and PNG files.
 */
#include "displaytestsupport.h"

#include "core/os/display/presenter.h"

#include <SDL.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace {

using namespace displaytest;

// An SDL window under whatever headless driver the environment picked.
class PresenterTest : public ::testing::Test {
protected:
    // If SDL_Init fails, mWindow stays null and Native() hands the presenter a null window, but
    // the display and both surfaces are still created.
    void SetUp() override
    {
        if (SDL_Init(SDL_INIT_VIDEO) == 0)
            mWindow = SDL_CreateWindow("display test", 0, 0, 64, 48, SDL_WINDOW_HIDDEN);
        ASSERT_EQ(TDisplay::Create(FixedConfig(), nullptr, mDisplay), kResultOk);
        ASSERT_EQ(mDisplay->SetCooperativeLevel(1, kCoopNormal), kResultOk);
        mDisplay->SetWindowRect(0, 0, 64, 48);
        TSurfaceDesc desc;
        desc.caps = kCapsPrimary;
        // The primary is requested by caps alone; width and height are set only afterwards, on the
        // same desc, for the back buffer.
        ASSERT_EQ(mDisplay->CreateSurface(desc, mFront), kResultOk);
        desc.width = 64;
        desc.height = 48;
        desc.caps = kCapsOffscreenPlain | kCaps3dDevice;
        ASSERT_EQ(mDisplay->CreateSurface(desc, mBack), kResultOk);
    }

    void TearDown() override
    {
        if (mWindow)
            SDL_DestroyWindow(mWindow);
        // Called even when SDL_Init failed or no window was made.
        SDL_Quit();
    }

    // The presenter takes the window in the window layer's opaque form.
    TNativeWindow* Native() const { return reinterpret_cast<TNativeWindow*>(mWindow); }

    SDL_Window* mWindow = nullptr;
    std::shared_ptr<TDisplay> mDisplay;
    std::shared_ptr<TSurface> mFront;
    std::shared_ptr<TSurface> mBack;
};

// The window surface's colour at (x, y), as 0xRRGGBB.
uint32_t WindowRgb(SDL_Surface* window, int x, int y)
{
    // Zeroed because only BytesPerPixel bytes are copied into it, so for narrower formats the rest
    // of raw must already be zero.
    uint32_t raw = 0;
    const uint8_t* p =
        static_cast<const uint8_t*>(window->pixels) + y * window->pitch + x * window->format->BytesPerPixel;
    std::memcpy(&raw, p, window->format->BytesPerPixel);
    uint8_t r, g, b;
    SDL_GetRGB(raw, window->format, &r, &g, &b);
    // For example r 0x10, g 0x20, b 0x30 gives 0x102030, the layout the fill colours in these
    // tests use.
    return (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
}

TEST_F(PresenterTest, BlitsOnTheMainThreadPresentAtOnce)
{
    TPresenter presenter(Native());
    presenter.Attach(*mDisplay);
    TBltFx fx;
    fx.fillColor = 0x00102030;
    ASSERT_EQ(mBack->Blt(nullptr, nullptr, nullptr, kBltColorFill, &fx), kResultOk);
    // A blit into the front buffer presents by itself, so the count is already 1 without any call
    // to Present.
    ASSERT_EQ(mFront->Blt(nullptr, mBack.get(), nullptr, kBltWait, nullptr), kResultOk);
    EXPECT_EQ(presenter.GetPresentCount(), 1u);
    EXPECT_FALSE(presenter.IsDirty());
    // Losing the picture is reported; presenting never fails otherwise.
    mDisplay->Faults().FailOnCall(TDisplayOp::Present, 1, kResultSurfaceLost);
    EXPECT_EQ(presenter.Present(), kResultSurfaceLost);
    // The failed present is not counted; this successful one takes the count to 2.
    EXPECT_EQ(presenter.Present(), kResultOk);
    presenter.Detach();
    // After Detach, blitting to the front no longer presents, so the count stays at the 2 reached
    // above.
    mFront->Blt(nullptr, mBack.get(), nullptr, kBltWait, nullptr);
    EXPECT_EQ(presenter.GetPresentCount(), 2u);
}

TEST_F(PresenterTest, FullScreenFlipsPresentTheNewFrontBuffer)
{
    std::shared_ptr<TDisplay> full;
    ASSERT_EQ(TDisplay::Create(FixedConfig(), nullptr, full), kResultOk);
    ASSERT_EQ(full->SetCooperativeLevel(1, kCoopFullScreen | kCoopExclusive), kResultOk);
    // The 640x480 16-bit mode makes the picture larger than the 64x48 window it is scaled into.
    ASSERT_EQ(full->SetDisplayMode(640, 480, 16, 0), kResultOk);
    TSurfaceDesc desc;
    // A complex flipping primary with one back buffer, fetched below by kCapsBackBuffer.
    desc.caps = kCapsPrimary | kCapsFlip | kCapsComplex;
    desc.backBufferCount = 1;
    std::shared_ptr<TSurface> front;
    ASSERT_EQ(full->CreateSurface(desc, front), kResultOk);
    TPresenter presenter(Native());
    presenter.Attach(*full);
    // A baseline, because attaching or setting up the chain may already have presented.
    const uint32_t before = presenter.GetPresentCount();
    TBltFx fx;
    // Packed as 5-6-5: red 20 in bits 11 to 15, green 40 in bits 5 to 10, blue 10 in bits 0 to 4,
    // which is 40960 + 1280 + 10 = 42250.
    fx.fillColor = (20 << 11) | (40 << 5) | 10;
    ASSERT_EQ(front->GetAttachedSurface(kCapsBackBuffer)->Blt(nullptr, nullptr, nullptr, kBltColorFill, &fx),
              kResultOk);
    // Flip swaps the chain and presents the new front buffer, which now holds the filled picture.
    ASSERT_EQ(front->Flip(0), kResultOk);
    EXPECT_EQ(presenter.GetPresentCount(), before + 1);
    // The 16-bit picture is scaled into the smaller window, converted as
    // the surface's codec reads it.
    SDL_Surface* window = SDL_GetWindowSurface(mWindow);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    // The fill is uniform, so the first pixel of row 0, decoded by the surface's own codec and
    // masked to RGB, must match any window pixel, such as the centre.
    EXPECT_EQ(WindowRgb(window, 32, 24), front->Codec().Read(front->Row(0)) & 0xFFFFFF);
    full->LoseSurfaces();
    // Once the display loses its surfaces, Flip and a direct Present both report the loss.
    EXPECT_EQ(front->Flip(0), kResultSurfaceLost);
    EXPECT_EQ(presenter.Present(), kResultSurfaceLost);
}

TEST_F(PresenterTest, CursorThreadDrawsUnderTheMutexAndTheMainThreadPresents)
{
    TPresenter presenter(Native());
    presenter.Attach(*mDisplay);
    const uint32_t before = presenter.GetPresentCount();
    std::thread cursor([&] {
        // Deferred, then try_lock_for with a 5-second limit, so a mutex that stays held fails the
        // test instead of hanging it.
        std::unique_lock<os::TTimedMutex> lock(presenter.GetMouseMutex(), std::defer_lock);
        ASSERT_TRUE(lock.try_lock_for(std::chrono::seconds(5)));
        TBltFx fx;
        fx.fillColor = 0x00FFFFFF;
        const TPixelRect pointer{10, 10, 26, 26};
        // Fills the 16x16 square from (10, 10) to (26, 26) directly in the front buffer, as a
        // pointer would be drawn.
        EXPECT_EQ(mFront->Blt(&pointer, nullptr, nullptr, kBltColorFill, &fx), kResultOk);
    });
    cursor.join();
    // Drawing while holding the mouse mutex marks the presenter dirty but does not present, so the
    // count is unchanged.
    EXPECT_TRUE(presenter.IsDirty());
    EXPECT_EQ(presenter.GetPresentCount(), before);
    EXPECT_EQ(presenter.PresentIfDirty(), kResultOk);
    EXPECT_EQ(presenter.GetPresentCount(), before + 1);
    EXPECT_FALSE(presenter.IsDirty());
    // With the dirty mark cleared by the previous call, PresentIfDirty does nothing and the count
    // stays at before + 1.
    EXPECT_EQ(presenter.PresentIfDirty(), kResultOk);
    EXPECT_EQ(presenter.GetPresentCount(), before + 1);
    // Pixel (12, 12) is index 12 * 64 + 12 = 780 of the 64-wide front buffer, inside the square;
    // the white fill reads back as 0xFFFFFFFF, top byte included.
    EXPECT_EQ(ReadSurfacePixels(*mFront)[size_t(12 * 64 + 12)], 0xFFFFFFFFu);
}

// A frame presented by a blit to the front buffer: the pixels it leaves as
// they were are not copied again, and a frame equal to the one shown is not
// presented at all.
TEST_F(PresenterTest, AFrameShowsOnlyWhatItChangedAndAnUnchangedOneNothing)
{
    TPresenter presenter(Native());
    presenter.Attach(*mDisplay);
    SDL_Surface* window = SDL_GetWindowSurface(mWindow);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    const uint32_t ground = 0x00102030, spot = 0x00F0E0D0;
    TBltFx fx;
    fx.fillColor = ground;
    ASSERT_EQ(mBack->Blt(nullptr, nullptr, nullptr, kBltColorFill, &fx), kResultOk);
    ASSERT_EQ(mFront->Blt(nullptr, mBack.get(), nullptr, kBltWait, nullptr), kResultOk);
    ASSERT_EQ(presenter.GetPresentCount(), 1u);
    ASSERT_EQ(WindowRgb(window, 63, 47), ground);

    // Marked in the window only: a copy of anything but the change would
    // cover the mark.
    const uint32_t mark = SDL_MapRGB(window->format, 0xFF, 0xFF, 0xFF);
    // Painted straight into the window surface, not the front buffer, so only pixels the presenter
    // copies again can replace the white.
    SDL_FillRect(window, nullptr, mark);
    // The back buffer has not changed since the last present, so this blit gives a frame equal to
    // the one shown.
    ASSERT_EQ(mFront->Blt(nullptr, mBack.get(), nullptr, kBltWait, nullptr), kResultOk);
    EXPECT_EQ(presenter.GetPresentCount(), 1u) << "the same frame again";

    // A 3x2 area, x 20 to 22 and y 10 to 11, so six pixels differ from the frame already shown.
    const TPixelRect changed{20, 10, 23, 12};
    fx.fillColor = spot;
    ASSERT_EQ(mBack->Blt(&changed, nullptr, nullptr, kBltColorFill, &fx), kResultOk);
    ASSERT_EQ(mFront->Blt(nullptr, mBack.get(), nullptr, kBltWait, nullptr), kResultOk);
    EXPECT_EQ(presenter.GetPresentCount(), 2u);
    EXPECT_EQ(ReadSurfacePixels(*mFront), ReadSurfacePixels(*mBack)) << "the front holds the whole frame";
    // Only those six pixels show the spot, and every other pixel keeps the white mark, so nothing
    // outside the change was copied.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool inside = x >= changed.left && x < changed.right && y >= changed.top && y < changed.bottom;
            ASSERT_EQ(WindowRgb(window, x, y), inside ? spot : 0xFFFFFFu) << x << ", " << y;
        }
}

TEST_F(PresenterTest, OnlyChangedRectanglesReachTheWindow)
{
    TPresenter presenter(Native());
    presenter.Attach(*mDisplay);
    SDL_Surface* window = SDL_GetWindowSurface(mWindow);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    // changed lists the rectangles the cursor thread fills, and shown lists the area
    // PresentIfDirty is expected to copy to the window.
    struct TCase {
        const char* name;
        std::vector<TPixelRect> changed;
        std::vector<TPixelRect> shown;
    } const cases[] = {
        {"the pointer", {{10, 10, 26, 26}}, {{10, 10, 26, 26}}},
        {"old and new pointer", {{2, 2, 10, 10}, {40, 30, 56, 46}}, {{2, 2, 10, 10}, {40, 30, 56, 46}}},
        {"a rectangle inside another", {{4, 4, 20, 20}, {6, 6, 8, 8}}, {{4, 4, 20, 20}}},
        {"more than are kept: the kept ones merge",
         {{0, 0, 2, 2}, {10, 0, 12, 2}, {20, 0, 22, 2}, {30, 0, 32, 2}, {40, 6, 42, 8}},
         {{0, 0, 32, 2}, {40, 6, 42, 8}}},
    };
    const uint32_t before = 0x00102030, behind = 0x00405060, pointer = 0x00F0E0D0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TBltFx fx;
        fx.fillColor = before;
        // Each case starts from a window showing before everywhere, through a normal
        // blit-triggered present.
        ASSERT_EQ(mBack->Blt(nullptr, nullptr, nullptr, kBltColorFill, &fx), kResultOk);
        ASSERT_EQ(mFront->Blt(nullptr, mBack.get(), nullptr, kBltWait, nullptr), kResultOk);
        ASSERT_EQ(WindowRgb(window, 30, 20), before);
        // Behind the presenter's back the whole front buffer changes; only
        // what is reported as changed may be copied.
        for (uint32_t y = 0; y < mFront->GetHeight(); ++y)
            std::fill_n(reinterpret_cast<uint32_t*>(mFront->Row(y)), mFront->GetWidth(), behind);
        // Under lock_guard, unlike the earlier test's timed lock, the fills only mark rectangles
        // dirty; they do not present.
        std::thread cursor([&] {
            std::lock_guard<os::TTimedMutex> lock(presenter.GetMouseMutex());
            fx.fillColor = pointer;
            for (const TPixelRect& r : c.changed)
                EXPECT_EQ(mFront->Blt(&r, nullptr, nullptr, kBltColorFill, &fx), kResultOk);
        });
        cursor.join();
        ASSERT_EQ(presenter.PresentIfDirty(), kResultOk);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                bool changed = false, shown = false;
                for (const TPixelRect& r : c.changed)
                    changed = changed || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
                for (const TPixelRect& r : c.shown)
                    shown = shown || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
                // Pointer where a rectangle was filled, behind where the copied area takes in
                // unfilled front pixels, and before where nothing was copied. In the merged case,
                // (15, 1) lies in the box but in no filled rectangle, so it shows behind.
                const uint32_t expected = changed ? pointer : (shown ? behind : before);
                ASSERT_EQ(WindowRgb(window, x, y), expected) << x << ", " << y;
            }
        // A full present shows everything.
        ASSERT_EQ(presenter.Present(), kResultOk);
        // The bottom-right corner lies outside every shown area, so only the full present can turn
        // it to behind.
        EXPECT_EQ(WindowRgb(window, 63, 47), behind);
    }
}

TEST(FitPicture, KeepsThePictureShapeBetweenBars)
{
    // Expected rectangles from a uniform scale. For 800x600 in 1920x1080 the scale is 1.8, giving
    // width 1440 and bars of 240. In 1280x1024 the scale is 1.6, giving height 960 and bars of 32.
    // For 4x3 in 19x6 the scale is 2, giving width 8 and 11 spare columns: 5 go left and 6 go
    // right.
    const struct {
        const char* name;
        int pictureWidth, pictureHeight, windowWidth, windowHeight;
        TPixelRect fit;
    } cases[] = {
        {"same size", 800, 600, 800, 600, {0, 0, 800, 600}},
        {"twice the size", 800, 600, 1600, 1200, {0, 0, 1600, 1200}},
        {"4:3 on 16:9: bars left and right", 800, 600, 1920, 1080, {240, 0, 1680, 1080}},
        {"4:3 on 5:4: bars above and below", 800, 600, 1280, 1024, {0, 32, 1280, 992}},
        {"an odd remainder goes right", 4, 3, 19, 6, {5, 0, 13, 6}},
        {"no window", 800, 600, 0, 0, {}},
        {"no picture", 0, 600, 1920, 1080, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitPicture(c.pictureWidth, c.pictureHeight, c.windowWidth, c.windowHeight), c.fit) << c.name;
}

TEST(FitPicture, WindowPointsMapThroughTheSameFit)
{
    const struct {
        int windowWidth, windowHeight, x, y, expectX, expectY;
    } cases[] = {
        {800, 600, 799, 599, 799, 599},   // unscaled
        {1920, 1080, 240, 0, 0, 0},       // the picture's top-left corner
        {1920, 1080, 1679, 1079, 799, 599}, // its bottom-right corner
        {1920, 1080, 239, 540, -1, 300},  // just on the left bar
        {1920, 1080, 1680, 540, 800, 300}, // just on the right bar
        {1280, 1024, 640, 31, 400, -1},   // above the picture
        {0, 0, 15, 16, 15, 16},           // no window: unchanged
    };
    // MapWindowToPicture changes x and y in place, undoing the fit for an 800x600 picture.
    for (const auto& c : cases) {
        // At 1920x1080, 1679 maps to (1679 - 240) / 1.8, about 799.4, which becomes 799. The point
        // 239 gives about -0.56, which becomes -1, so results round down and points on a bar map
        // outside the picture without clamping.
        int x = c.x, y = c.y;
        MapWindowToPicture(x, y, 800, 600, c.windowWidth, c.windowHeight);
        EXPECT_EQ(x, c.expectX) << c.windowWidth << "x" << c.windowHeight << " at " << c.x;
        EXPECT_EQ(y, c.expectY) << c.windowWidth << "x" << c.windowHeight << " at " << c.y;
    }
}

TEST_F(PresenterTest, AWiderWindowShowsThePictureCentredBetweenBlackBars)
{
    SDL_Window* wide = SDL_CreateWindow("wide", 0, 0, 128, 48, SDL_WINDOW_HIDDEN);
    ASSERT_NE(wide, nullptr) << SDL_GetError();
    // Owns the extra window, which is destroyed at scope exit; the fixture's own window is
    // destroyed separately in TearDown.
    std::unique_ptr<SDL_Window, void (*)(SDL_Window*)> owned(wide, SDL_DestroyWindow);
    // The presenter first: it asks SDL for a plain window surface.
    TPresenter presenter(reinterpret_cast<TNativeWindow*>(wide));
    presenter.Attach(*mDisplay);
    SDL_Surface* window = SDL_GetWindowSurface(wide);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    // Left over from before: the bars must not keep it.
    SDL_FillRect(window, nullptr, SDL_MapRGB(window->format, 0xFF, 0xFF, 0xFF));
    // A picture whose left half is red and right half blue.
    for (uint32_t y = 0; y < mFront->GetHeight(); ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(mFront->Row(y));
        // The front buffer is written directly, as 32-bit pixels, without going through a blit.
        std::fill_n(row, 32, 0x00FF0000u);
        std::fill_n(row + 32, 32, 0x000000FFu);
    }
    // A full Present also has to paint the bars, replacing the white left in the window.
    ASSERT_EQ(presenter.Present(), kResultOk);
    // 64x48 in 128x48: unscaled, 32 pixels of bar on either side.
    const struct {
        int x;
        uint32_t rgb;
    } columns[] = {{0, 0}, {31, 0}, {32, 0xFF0000}, {63, 0xFF0000}, {64, 0x0000FF}, {95, 0x0000FF},
                   {96, 0}, {127, 0}};
    for (const auto& c : columns)
        for (int y : {0, 24, 47})
            EXPECT_EQ(WindowRgb(window, c.x, y), c.rgb) << c.x << ", " << y;
}

TEST_F(PresenterTest, WithoutAWindowPresentingDegradesToNothing)
{
    TPresenter presenter(nullptr);
    // With a null window the presenter cannot show anything, yet calls still succeed.
    EXPECT_FALSE(presenter.CanShow());
    EXPECT_EQ(presenter.Present(), kResultOk); // nothing attached yet
    presenter.Attach(*mDisplay);
    // Flags 0, without kBltWait, must still succeed with no window to present to.
    EXPECT_EQ(mFront->Blt(nullptr, mBack.get(), nullptr, 0, nullptr), kResultOk);
    EXPECT_EQ(presenter.Present(), kResultOk);
    // The presenter outlives the display: a front buffer still held is lost,
    // and once it is gone there is nothing to show.
    mDisplay.reset();
    EXPECT_EQ(presenter.Present(), kResultSurfaceLost);
    mFront.reset();
    // With the last front buffer released, Present has nothing to show and reports success.
    EXPECT_EQ(presenter.Present(), kResultOk);
}

TEST(PngFiles, RoundTripAndRejectMissingFiles)
{
    const std::string path = testing::TempDir() + "display_roundtrip.png";
    // Six ARGB pixels for a 3x2 image, with alpha values 0xFF, 0x80, 0x00 and 0x7F.
    const std::vector<uint32_t> pixels = {0xFF102030, 0x80FFFFFF, 0x00000000,
                                          0xFFABCDEF, 0x7F010203, 0xFF000000};
    ASSERT_TRUE(WritePngFile(path, 3, 2, pixels));
    uint32_t w = 0, h = 0;
    std::vector<uint32_t> read;
    ASSERT_TRUE(ReadPngFile(path, w, h, read));
    EXPECT_EQ(w, 3u);
    EXPECT_EQ(h, 2u);
    // Fully transparent pixels may lose their colour; the others are exact.
    read[2] &= 0xFF000000;
    EXPECT_EQ(read, pixels);
    EXPECT_FALSE(ReadPngFile(path + ".missing", w, h, read));
    // A zero width is refused even though the pixel data is present.
    EXPECT_FALSE(WritePngFile(path, 0, 2, pixels));
}

} // namespace
