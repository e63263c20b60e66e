// Numbers no window, widget or script call can use: NaN, the infinities,
// +-1e300 and the ends of the int range, in descriptions and in calls. The
// sanitizer build aborts on any overflow or undefined conversion they
// reach; each case then checks that the game goes on: the screen draws a
// frame (its texts with the game's vector drawer, glyph by glyph), the
// pointer moves and clicks over it, hit tests answer and the script still
// runs.

#include "core/graphics/fonts/vecdrawowner.h"
#include "core/os/display/pngfile.h"
#include "core/platform/filemap.h"
#include "core/windows/text/textlayout.h"
#include "core/windows/widgets/slider.h"
#include "core/windows/widgets/text.h"
#include "tests/core/windows/script/windowscripttestsupport.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <tuple>
#include <vector>

using namespace hmtest;

namespace {

// As a script writes them, with the names the test cases carry.
struct TValue {
    const char* script;
    const char* name;
};
const TValue kHostile[] = {{"0/0", "NaN"},           {"1/0", "Inf"},          {"-1/0", "MinusInf"},
                           {"1e300", "Huge"},        {"-1e300", "MinusHuge"}, {"2147483647", "IntMax"},
                           {"-2147483648", "IntMin"}};

// Descriptions and calls; every V becomes the hostile value, gPic names an
// 8x8 picture. Each ends by setting "done".
// `after` runs once the pointer has pressed at (2, 2) and stays down.
struct TCase {
    const char* name;
    const char* script;
    const char* after = "";
};

const TCase kCases[] = {
    {"window", R"(MakeDialog({
  Window({ name = "outer", x = V, y = V, w = V, h = V, align = V,
    Window({ name = "inner", x = V, y = V, w = 10, h = 10 }),
    Window({ name = "other", x = 5, y = 5, w = V, h = V }),
  }),
  Window({ name = "fit", fit = true, Window({ x = V, y = V, w = V, h = V }) }),
  Window({ name = "near", x = 10, y = 10, w = V, h = V, Window({ name = "beyond", x = V, y = V, w = 10, h = 10 }) }),
  Window({ x = 10, y = 10, w = V, h = V, Window({ name = "atTheEdge", x = 319200, y = 319400, w = 10, h = 10 }) }),
}))"},
    {"text", R"(MakeDialog({
  Text({ name = "t", x = 10, y = 10, w = 300, h = 200, flags = V, padding = V,
         rotation = V, rotationOriginX = V, rotationOriginY = V, rotationAlign = V,
         font = { "__DEFAULT", V, { V, V, V, V } },
         label = "#<a id='go'>link</a> words\n" .. string.rep("a\n", 3000) }),
  Text({ name = "box", x = V, y = V, w = V, h = V, padding = V, flags = 2,
         label = "#<a id='go'>link</a> and more" }),
}))"},
    {"button", R"(MakeDialog({
  Button({ name = "b", x = V, y = V, scale = V, type = V, graphics = { gPic, gPic, gPic },
    Text({ name = "label", w = V, h = V, label = "#ok", font = { "__DEFAULT", V } }),
  }),
  Button({ name = "plain", x = 20, y = 20, w = V, h = V, scale = V, graphics = { gPic } }),
}))"},
    {"slider", R"(MakeDialog({
  Slider({ name = "s", x = 10, y = 10, w = V, h = 20, scale = V, hslider = true, yoffset = V, value = V,
           railtop = gPic, railmid = gPic, railbot = gPic, sliderimage = gPic, sliderrollimage = gPic }),
  Slider({ name = "v", x = 10, y = 40, w = 20, h = V, scale = V, yoffset = V, value = V, hslider = false,
           railtop = gPic, railmid = gPic, railbot = gPic, sliderimage = gPic }),
}))"},
    {"bitmap", R"(MakeDialog({
  Bitmap({ name = "p", x = V, y = V, image = gPic, scale = V }),
  Bitmap({ name = "q", x = 30, y = 30, w = V, h = V, image = gPic, scale = V, autoscale = true, rotate = true }),
})
SetBitmap("q", gPic, V)
assert(ImageLoaded("p") and ImageLoaded("q"), "the picture did not load"))"},
    {"SetPosition", R"(MakeDialog({
  Window({ name = "holder", w = V, h = V,
    Window({ name = "c", w = 10, h = 10 }),
    Text({ name = "ct", w = 50, h = 20, label = "#<a id='x'>here</a>" }),
  }),
  Slider({ name = "drag", x = 0, y = 0, w = 100, h = 20, sliderimage = gPic }),
})
SetPosition("c", V, V) SetPosition("ct", V, V) SetPosition("holder", V, V))",
     R"(SetPosition("drag", V, V))"},
    {"SetState", R"(_SetState("hostile", V) _SetState("++hostile", "") _SetState("count", "99999999999")
_SetState("++count", "") _SetState("++count", ""))"},
    {"FillRect", R"(FillRect({ V, V, V, V }, { V, V, V, V }))"},
};

class HostileNumbers : public WindowScriptTest {
protected:
    bool WithDisplay() const override { return true; }
    // The drawer the game's start-up has made by the first frame: without
    // it texts place no glyph.
    void AdjustServices(TPlatformServices& services) override
    {
        WindowScriptTest::AdjustServices(services);
        InstallFontServices(services);
    }
    void SetUp() override
    {
        WindowScriptTest::SetUp();
        const TString folder(mFolder.string().c_str());
        SetDataFolders(folder, folder, folder);
        ASSERT_TRUE(
            os::WritePngFile((mFolder / "pic.png").string(), 8, 8, std::vector<uint32_t>(64, 0xFF806040u)));
        Run("gPic = 'user:pic.png'");
        ASSERT_NE(GetVecDraw(), nullptr);
    }

    // A frame draws, the pointer sweeps the screen with a click at every
    // stop, hit tests answer, and the script answers.
    void ExpectTheGameGoesOn()
    {
        mManager->Invalidate();
        mClock.Advance(TWindowManager::kBackgroundFrameMs);
        mManager->DrawFrame();
        for (int x : {0, 15, 25, 60, 400, 799})
            for (int y : {0, 15, 25, 60, 300, 599}) {
                Send(kEventMouseMove, x, y);
                Send(kEventMouseDown, x, y);
                Send(kEventMouseUp, x, y);
                EXPECT_NE(mRoot->GetWindowAt(TPoint{x, y}, -1), nullptr);
            }
        Send(kEventMouseMove, 400, 300);
        mClock.Advance(TWindowManager::kBackgroundFrameMs);
        mManager->DrawFrame();
        EXPECT_FALSE(mManager->IsDirty()) << "no frame was drawn";
        Run("alive = 1");
        EXPECT_EQ(Global("alive"), "1");
    }
};

// One case and one value per test: a sanitizer abort names both.
class HostileCase : public HostileNumbers,
                    public testing::WithParamInterface<std::tuple<const TCase*, const TValue*>> {};

TEST_P(HostileCase, LeavesTheGameRunning)
{
    const auto [c, value] = GetParam();
    const auto withValue = [value = value](const char* text) {
        return std::regex_replace(text, std::regex("\\bV\\b"), "(" + std::string(value->script) + ")");
    };
    Run(withValue(c->script) + "\ndone = true");
    ASSERT_EQ(Global("done"), "true") << "the script stopped: " << LogText();
    // The pointer rests pressed on what lies at the top left (a slider's
    // thumb is dragged) while the windows move.
    Send(kEventMouseMove, 2, 2);
    Send(kEventMouseDown, 2, 2);
    if (TSlider* drag = WindowCast<TSlider>(mRoot->FindChild("drag", -1))) {
        EXPECT_TRUE(drag->IsDragging()) << "the thumb was not taken";
    }
    Run(withValue(c->after) + "\nmoved = true");
    ASSERT_EQ(Global("moved"), "true") << "the script stopped: " << LogText();
    // A drag goes on outside the window too.
    Send(kEventMouseMove, 40, 5);
    Send(kEventMouseMove, 1000, 700);
    Send(kEventMouseMove, -200, -200);
    Send(kEventMouseUp, -200, -200);
    ExpectTheGameGoesOn();
}

INSTANTIATE_TEST_SUITE_P(All, HostileCase,
                         testing::Combine(testing::ValuesIn([] {
                                              std::vector<const TCase*> all;
                                              for (const TCase& c : kCases)
                                                  all.push_back(&c);
                                              return all;
                                          }()),
                                          testing::ValuesIn([] {
                                              std::vector<const TValue*> all;
                                              for (const TValue& v : kHostile)
                                                  all.push_back(&v);
                                              return all;
                                          }())),
                         [](const testing::TestParamInfo<HostileCase::ParamType>& param) {
                             return std::string(std::get<0>(param.param)->name) + "_" +
                                    std::get<1>(param.param)->name;
                         });

// A pen that runs past the int range along a line turned any way: its
// glyphs, cursor and underline are placed at the range's end. Spaces take
// the pen there (a glyph of ink on every step would make each frame draw
// half a million of them).
TEST_F(HostileNumbers, APenPastTheRangeAlongATurnedLine)
{
    Run(R"(local far = string.rep(" ", 600000)
MakeDialog({
  Text({ x = 0, y = 0, w = 1e300, h = 1e300, rotation = 90, font = { "__DEFAULT", 4096 }, label = "#" .. far .. "." }),
  Text({ x = 10, y = 10, w = 1e300, h = 1e300, rotation = -135, font = { "__DEFAULT", 4096 },
         label = "#<u>" .. far .. ".<cursor></u>" }),
})
done = true)");
    ASSERT_EQ(Global("done"), "true") << "the script stopped: " << LogText();
    ExpectTheGameGoesOn();
}

TEST_F(HostileNumbers, NumbersAreHeldWhereTheyAreRead)
{
    Run(R"(MakeDialog({
  Text({ name = "huge", w = 100, h = 20, padding = 1e300, font = { "__DEFAULT", 1e6 }, label = "#x" }),
  Text({ name = "small", w = 100, h = 20, padding = -1e300, font = { "__DEFAULT", -1/0 }, label = "#x" }),
  Text({ name = "nan", w = 100, h = 20, padding = 0/0, font = { "__DEFAULT", 0/0 }, label = "#x", rotation = 0/0 }),
  Text({ name = "endless", w = 100, h = 20, label = "#x", rotation = 1/0 }),
  Bitmap({ name = "unscaled", image = gPic, scale = 0/0 }),
  Window({ name = "far", w = 1e300, h = 1e300, Window({ name = "edge", x = 1e300, y = 1e300, w = 10, h = 10 }) }),
}))");
    TText* huge = WindowCast<TText>(mRoot->FindChild("huge", -1));
    TText* small = WindowCast<TText>(mRoot->FindChild("small", -1));
    TText* nan = WindowCast<TText>(mRoot->FindChild("nan", -1));
    ASSERT_TRUE(huge && small && nan);
    // Held like a markup size and a line's pad.
    EXPECT_EQ(huge->GetLayout()->GetSize(), kTextMaxFontSize);
    EXPECT_EQ(huge->GetLineSpacing(), kTextMaxPadPixels);
    EXPECT_EQ(small->GetLayout()->GetSize(), 12) << "held at 0, which reads as 12";
    EXPECT_EQ(small->GetLineSpacing(), -kTextMaxPadPixels);
    EXPECT_EQ(nan->GetLayout()->GetSize(), 16) << "NaN keeps the default";
    EXPECT_EQ(nan->GetLineSpacing(), 0);
    // An angle that is NaN or infinite turns nothing.
    TText* endless = WindowCast<TText>(mRoot->FindChild("endless", -1));
    ASSERT_NE(endless, nullptr);
    for (const TText* text : {nan, endless}) {
        EXPECT_EQ(text->GetLayout()->GetCos(), 1.0f);
        EXPECT_EQ(text->GetLayout()->GetSin(), 0.0f);
    }
    // A scale of NaN is the default scale.
    TWindow* unscaled = mRoot->FindChild("unscaled", -1);
    ASSERT_NE(unscaled, nullptr);
    EXPECT_EQ(unscaled->GetWidth(), 8);
    // A window pushed to the end of the range keeps a rectangle whose
    // width still fits.
    TWindow* edge = mRoot->FindChild("edge", -1);
    ASSERT_NE(edge, nullptr);
    EXPECT_GE(edge->GetWidth(), 0);
    EXPECT_LE(edge->GetWidth(), 10);
    const TRect screen = edge->GetScreenRect();
    EXPECT_GE(screen.right, screen.left);
}

} // namespace
