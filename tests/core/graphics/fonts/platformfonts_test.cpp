// The running platform with the font services installed: the first display
// switch makes and calibrates the drawer, later switches keep it, and the
// platform's shutdown deletes it and empties the font cache.

#include "core/graphics/display/drawstate.h"
#include "core/graphics/fonts/fontcache.h"
#include "core/graphics/fonts/qzminivecdraw.h"
#include "core/graphics/fonts/vecdrawowner.h"
#include "core/platform/platform.h"
#include "core/platform/platformservices.h"
#include "tests/core/graphics/platformtestsupport.h"

#include <gtest/gtest.h>

namespace {

int gCacheClears = 0;

class PlatformFonts : public hmtest::PlatformTest {
protected:
    PlatformFonts() : PlatformTest("platformfonts") {}

    void SetUp() override
    {
        TPlatformServices services;
        InstallFontServices(services);
        services.clearFontCache = [] {
            ++gCacheClears;
            ClearFontCache();
        };
        SetPlatformServices(services);
        gCacheClears = 0;
        PlatformTest::SetUp();
        TDrawState::Get();
    }
    void TearDown() override
    {
        PlatformTest::TearDown();
        SetPlatformServices(TPlatformServices());
        DestroyVecDraw();
    }
};

TEST_F(PlatformFonts, FirstDisplaySwitchMakesTheDrawerAndShutdownEndsIt)
{
    if (!mWindowMade)
        GTEST_SKIP() << "no video driver";
    EXPECT_EQ(GetVecDraw(), nullptr);
    mPlatform->SetDisplay(800, 600, false);
    TQzMiniVecDraw* drawer = GetVecDraw();
    ASSERT_NE(drawer, nullptr);
    // Calibrated on the software display.
    EXPECT_FLOAT_EQ(drawer->GetStartOffset(), -0.25f);
    EXPECT_FLOAT_EQ(drawer->GetEndOffset(), 0.0f);
    EXPECT_FLOAT_EQ(drawer->GetYOffset(), 0.25f);
    mPlatform->SetDisplay(640, 480, false);
    EXPECT_EQ(GetVecDraw(), drawer);

    ASSERT_NE(LoadVectorFont("__DEFAULT"), nullptr);
    EXPECT_EQ(gCacheClears, 0);
    mPlatform.reset();
    EXPECT_EQ(GetVecDraw(), nullptr);
    EXPECT_EQ(gCacheClears, 1);
}

} // namespace
