/*
 * Tests of the slider: orientation read from a window-style table built by a fake script, value
 * clamping and thumb placement, and presses that page or drag. The fixture's slider, "volume", is
 * 200 x 20 on a panel at (0, 0). Points given to the slider are in its own coordinates. Messages
 * keeps only the panel's lines, which carry the slider's notices.
 */
#include "core/windows/widgets/image.h"
#include "core/windows/widgets/slider.h"
#include "core/windows/windowstyle.h"
#include "tests/core/windows/widgets/widgettestsupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace hmtest;

namespace {

class Slider : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        mPanel = Add(Push("dialog"), "panel", {0, 0, 400, 300});
        mSlider = new TSlider();
        mSlider->SetName("volume");
        mSlider->SetSize(200, 20);
        mPanel->AddChild(mSlider, true);
    }

    // A horizontal slider 200 wide whose thumb is 20 x 20.
    void Horizontal()
    {
        TFakeWindowScript script(&log);
        auto table = Describe(script, "d = { name = \"volume\", w = 200, h = 20 }");
        TWindowStyle style(table.get());
        // Init reads the description, and the 20 x 20 thumb images fix the thumb's size. The
        // silent SetValue(0) and Take then start each test at value 0 with an empty log.
        mSlider->Init(style);
        mSlider->SetThumbImages(MakeTexture(20, 20, false), MakeTexture(20, 20, false));
        mSlider->SetValue(0, true);
        Take();
    }
    TLines Messages()
    {
        TLines seen;
        for (const std::string& line : Take())
            if (line.rfind("panel: message", 0) == 0)
                seen.push_back(line);
        return seen;
    }

    TProbe* mPanel = nullptr;
    TSlider* mSlider = nullptr;
};

TEST_F(Slider, OrientationFromTheDescription)
{
    struct Case {
        const char* description;
        bool horizontal;
    };
    // Without hslider, the longer side decides the orientation. An explicit hslider overrides it,
    // and any value except false counts as true, 0 included.
    const Case cases[] = {
        {"{ w = 200, h = 20 }", true},
        {"{ w = 20, h = 200 }", false},
        {"{ w = 200, h = 20, hslider = false }", false},
        {"{ w = 20, h = 200, hslider = 0 }", true}, // 0 is true in scripts
    };
    TFakeWindowScript script(&log);
    for (const Case& c : cases) {
        TSlider slider;
        auto table = Describe(script, std::string("d = ") + c.description);
        TWindowStyle style(table.get());
        slider.Init(style);
        EXPECT_EQ(slider.IsHorizontal(), c.horizontal) << c.description;
    }
}

TEST_F(Slider, ValuesAreClampedAndTheThumbFollows)
{
    Horizontal();
    struct Case {
        float set, value;
        int thumbX;
    };
    // The thumb travels 200 - 20 = 180 pixels, so its left edge sits at value x 180: 0.5 gives 90
    // and 0.25 gives 45. Values outside 0..1 are clamped first.
    const Case cases[] = {{0.5f, 0.5f, 90}, {1.5f, 1.0f, 180}, {-0.2f, 0.0f, 0}, {0.25f, 0.25f, 45}};
    for (const Case& c : cases) {
        mSlider->SetValue(c.set, false);
        EXPECT_FLOAT_EQ(mSlider->GetValue(), c.value) << c.set;
        EXPECT_EQ(mSlider->GetThumb()->GetRect().left, c.thumbX) << c.set;
    }
    EXPECT_EQ(Messages().size(), 4u) << "each change is sent at once";
    mSlider->SetValue(0.75f, true);
    EXPECT_TRUE(Messages().empty()) << "a silent change sends nothing";
}

TEST_F(Slider, DraggingAndPaging)
{
    Horizontal();
    mSlider->SetValue(0.5f, true); // thumb at 90..110
    // Presses left and right of the thumb at 90..110 page, posting messages 11 and 12. Both are
    // consumed without moving the thumb.
    EXPECT_TRUE(mSlider->OnMouseDown({10, 10}));
    EXPECT_TRUE(mSlider->OnMouseDown({190, 10}));
    EXPECT_EQ(Messages(), (TLines{"panel: message 11 volume", "panel: message 12 volume"}));
    EXPECT_EQ(mSlider->GetThumb()->GetRect().left, 90) << "paging leaves the thumb";

    // A press on the thumb starts a drag. As the expected values show, x = 150 then gives 0.75 and
    // x = 100 gives 0.5, even with y outside the slider.
    EXPECT_TRUE(mSlider->OnMouseDown({95, 10}));
    EXPECT_TRUE(mSlider->IsDragging());
    EXPECT_TRUE(mSlider->OnMouseMove({150, 10}));
    EXPECT_FLOAT_EQ(mSlider->GetValue(), 0.75f);
    EXPECT_TRUE(mSlider->OnMouseMove({100, 40})); // off the slider, still dragging
    EXPECT_FLOAT_EQ(mSlider->GetValue(), 0.5f);
    EXPECT_EQ(mSlider->GetThumb()->GetRect().left, 90);
    EXPECT_TRUE(mSlider->OnMouseUp({300, 40}));
    EXPECT_FALSE(mSlider->IsDragging());
    // Each drag move posts its own message, and the release posts another. Once the drag ends,
    // moves and releases are no longer consumed.
    EXPECT_EQ(Messages(), (TLines{"panel: message 9 volume", "panel: message 9 volume", "panel: message 10 volume"}));
    EXPECT_FALSE(mSlider->OnMouseMove({150, 10})) << "no drag: not consumed";
    EXPECT_FALSE(mSlider->OnMouseUp({150, 10}));
}

} // namespace
