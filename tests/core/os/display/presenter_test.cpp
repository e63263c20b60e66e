#include "displaytestsupport.h"

#include "core/os/display/presenter.h"

#include <SDL.h>

#include <chrono>
#include <thread>

namespace {

using namespace displaytest;

// An SDL window under whatever headless driver the environment picked.
class PresenterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (SDL_Init(SDL_INIT_VIDEO) == 0)
            mWindow = SDL_CreateWindow("display test", 0, 0, 64, 48, SDL_WINDOW_HIDDEN);
        ASSERT_EQ(TDisplay::Create(FixedConfig(), nullptr, mDisplay), kResultOk);
        ASSERT_EQ(mDisplay->SetCooperativeLevel(1, kCoopNormal), kResultOk);
        mDisplay->SetWindowRect(0, 0, 64, 48);
        TSurfaceDesc desc;
        desc.caps = kCapsPrimary;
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
        SDL_Quit();
    }

    // The presenter takes the window in the window layer's opaque form.
    TNativeWindow* Native() const { return reinterpret_cast<TNativeWindow*>(mWindow); }

    SDL_Window* mWindow = nullptr;
    std::shared_ptr<TDisplay> mDisplay;
    std::shared_ptr<TSurface> mFront;
    std::shared_ptr<TSurface> mBack;
};

TEST_F(PresenterTest, BlitsOnTheMainThreadPresentAtOnce)
{
    TPresenter presenter(Native());
    presenter.Attach(*mDisplay);
    ASSERT_EQ(mFront->Blt(nullptr, mBack.get(), nullptr, kBltWait, nullptr), kResultOk);
    EXPECT_EQ(presenter.GetPresentCount(), 1u);
    EXPECT_FALSE(presenter.IsDirty());
    // Losing the picture is reported; presenting never fails otherwise.
    mDisplay->Faults().FailOnCall(TDisplayOp::Present, 1, kResultSurfaceLost);
    EXPECT_EQ(presenter.Present(), kResultSurfaceLost);
    EXPECT_EQ(presenter.Present(), kResultOk);
    presenter.Detach();
    mFront->Blt(nullptr, mBack.get(), nullptr, kBltWait, nullptr);
    EXPECT_EQ(presenter.GetPresentCount(), 2u);
}

TEST_F(PresenterTest, FullScreenFlipsPresentTheNewFrontBuffer)
{
    std::shared_ptr<TDisplay> full;
    ASSERT_EQ(TDisplay::Create(FixedConfig(), nullptr, full), kResultOk);
    ASSERT_EQ(full->SetCooperativeLevel(1, kCoopFullScreen | kCoopExclusive), kResultOk);
    ASSERT_EQ(full->SetDisplayMode(640, 480, 16, 0), kResultOk);
    TSurfaceDesc desc;
    desc.caps = kCapsPrimary | kCapsFlip | kCapsComplex;
    desc.backBufferCount = 1;
    std::shared_ptr<TSurface> front;
    ASSERT_EQ(full->CreateSurface(desc, front), kResultOk);
    TPresenter presenter(Native());
    presenter.Attach(*full);
    const uint32_t before = presenter.GetPresentCount();
    ASSERT_EQ(front->Flip(0), kResultOk);
    EXPECT_EQ(presenter.GetPresentCount(), before + 1);
    full->LoseSurfaces();
    EXPECT_EQ(front->Flip(0), kResultSurfaceLost);
    EXPECT_EQ(presenter.Present(), kResultSurfaceLost);
}

TEST_F(PresenterTest, CursorThreadDrawsUnderTheMutexAndTheMainThreadPresents)
{
    TPresenter presenter(Native());
    presenter.Attach(*mDisplay);
    const uint32_t before = presenter.GetPresentCount();
    std::thread cursor([&] {
        std::unique_lock<os::TTimedMutex> lock(presenter.GetMouseMutex(), std::defer_lock);
        ASSERT_TRUE(lock.try_lock_for(std::chrono::seconds(5)));
        TBltFx fx;
        fx.fillColor = 0x00FFFFFF;
        const TPixelRect pointer{10, 10, 26, 26};
        EXPECT_EQ(mFront->Blt(&pointer, nullptr, nullptr, kBltColorFill, &fx), kResultOk);
    });
    cursor.join();
    EXPECT_TRUE(presenter.IsDirty());
    EXPECT_EQ(presenter.GetPresentCount(), before);
    EXPECT_EQ(presenter.PresentIfDirty(), kResultOk);
    EXPECT_EQ(presenter.GetPresentCount(), before + 1);
    EXPECT_FALSE(presenter.IsDirty());
    EXPECT_EQ(presenter.PresentIfDirty(), kResultOk);
    EXPECT_EQ(presenter.GetPresentCount(), before + 1);
    EXPECT_EQ(ReadSurfacePixels(*mFront)[size_t(12 * 64 + 12)], 0xFFFFFFFFu);
}

TEST_F(PresenterTest, WithoutAWindowPresentingDegradesToNothing)
{
    TPresenter presenter(nullptr);
    EXPECT_FALSE(presenter.CanShow());
    EXPECT_EQ(presenter.Present(), kResultOk); // nothing attached yet
    presenter.Attach(*mDisplay);
    EXPECT_EQ(mFront->Blt(nullptr, mBack.get(), nullptr, 0, nullptr), kResultOk);
    EXPECT_EQ(presenter.Present(), kResultOk);
    // The presenter outlives the display: a front buffer still held is lost,
    // and once it is gone there is nothing to show.
    mDisplay.reset();
    EXPECT_EQ(presenter.Present(), kResultSurfaceLost);
    mFront.reset();
    EXPECT_EQ(presenter.Present(), kResultOk);
}

TEST(PngFiles, RoundTripAndRejectMissingFiles)
{
    const std::string path = testing::TempDir() + "display_roundtrip.png";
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
    EXPECT_FALSE(WritePngFile(path, 0, 2, pixels));
}

} // namespace
