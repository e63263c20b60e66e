/*
 * Tests of the text widget: which SetText calls mark the manager dirty, refusal to lay out with no
 * width, escaped markup shown as plain runs, and links that click the button they name. The
 * fixture sets up a 300 x 100 text on a panel inside a pushed modal window. Link hits are found
 * through the laid-out line positions.
 */
#include "core/windows/modalwindow.h"
#include "core/windows/text/textlayout.h"
#include "core/windows/text/textmarkup.h"
#include "core/windows/widgets/text.h"
#include "tests/core/windows/widgets/widgettestsupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace hmtest;

namespace {

class Text : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        mModal = Push("dialog");
        mPanel = Add(mModal, "panel", {0, 0, 400, 300});
        mText = new TText();
        mText->SetName("text");
        mPanel->AddChild(mText, true);
        ASSERT_TRUE(mText->Setup("", 300, 100, 0, "", 20, TColor{1, 1, 1, 1}));
    }

    bool DirtyAfter(const TString& text)
    {
        // A frame drawn after the clock moves leaves the manager clean, so the result reflects
        // only this SetText.
        mClock.Advance(500);
        mManager->DrawFrame();
        EXPECT_FALSE(mManager->IsDirty());
        mText->SetText(text);
        return mManager->IsDirty();
    }

    TModalWindow* mModal = nullptr;
    TProbe* mPanel = nullptr;
    TText* mText = nullptr;
};

TEST_F(Text, EveryChangeRedrawsTheScreen)
{
    // Only setting the same text again leaves the screen clean; even an empty text after "first"
    // redraws.
    EXPECT_TRUE(DirtyAfter("first")) << "a text set after an empty one shows too";
    EXPECT_FALSE(DirtyAfter("first"));
    EXPECT_TRUE(DirtyAfter(""));
    EXPECT_TRUE(DirtyAfter("again"));
}

TEST_F(Text, NoSizeNoLayout)
{
    TText text;
    // A width of zero makes Setup fail, and text set afterwards is not kept.
    EXPECT_FALSE(text.Setup("x", 0, 20, 0, "", 16, TColor{1, 1, 1, 1}));
    text.SetText("y");
    EXPECT_STREQ(text.GetText().CStr(), "");
}

TEST_F(Text, AnUntrustedNameIsShownLiterally)
{
    // The angle brackets and the backslash would otherwise be read as markup; once escaped, they
    // form no link.
    const char* name = "<a x>\\";
    mText->SetText(EscapeTextMarkup(name));
    size_t shown = 0;
    for (const TTextLine& line : mText->GetLayout()->GetLines())
        for (const TTextRun& run : line.runs)
            if (run.end >= run.start) {
                EXPECT_STREQ(run.linkId.CStr(), "");
                shown += size_t(run.end - run.start + 1);
            }
    // The escaped text's bytes, each escape included, all lie in runs.
    EXPECT_EQ(shown, std::strlen(EscapeTextMarkup(name).CStr()));
}

TEST_F(Text, LinkClicksTheButtonItNamesOnlyWhenReleasedOnIt)
{
    auto* button = new TSoundNotingButton(&log);
    button->SetName("ok");
    button->MoveTo(0, 200);
    button->SetSize(10, 10);
    mPanel->AddChild(button, true);
    mText->SetText("<a id=\"ok\">press</a> here <a id=\"other\">or</a>");
    const TTextLine& line = mText->GetLayout()->GetLines()[0];
    // A link's x is the line's x plus its offset. 3 pixels in lies inside "press", and 100 pixels
    // in lies past it.
    const int onLink = int(float(line.x) + line.xOffset) + 3;
    const int offLink = int(float(line.x) + line.xOffset) + 100;

    EXPECT_TRUE(mText->OnMouseDown({onLink, 10}));
    // The release off the link is still consumed but drops the pending link, so the next release
    // on the link does nothing.
    EXPECT_TRUE(mText->OnMouseUp({offLink, 10}));
    EXPECT_FALSE(mText->OnMouseUp({onLink, 10})) << "the pending command was cleared";
    EXPECT_TRUE(mText->OnMouseDown({onLink, 10}));
    EXPECT_TRUE(mText->OnMouseUp({onLink, 10}));
    mManager->ProcessMessages();
    TLines messages;
    for (const std::string& line2 : Take())
        if (line2.rfind("panel: message", 0) == 0)
            messages.push_back(line2);
    // Only the press and release both on the link click the button named "ok", which posts its
    // message to the panel.
    EXPECT_EQ(messages, (TLines{"panel: message 3 ok"}));

    mText->SetText("<a id=\"missing\">x</a>");
    EXPECT_TRUE(mText->OnMouseDown({4, 10}));
    mText->OnMouseUp({4, 10});
    // A link naming no window is reported as not found when it is released on.
    EXPECT_NE(LogText().find("Command window missing not found"), std::string::npos);
}

} // namespace
