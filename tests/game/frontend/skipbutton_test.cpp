// The skip button is a button under a class name of its own.

#include "core/windows/windowmessages.h"
#include "game/frontend/skipbutton.h"

#include "tests/game/windows/gamewindowtestsupport.h"

namespace {

using hmtest::GameWindowTest;

using SkipButtonTest = GameWindowTest;

TEST_F(SkipButtonTest, IsAButtonThatScriptsMakeAndThatPostsItsPress)
{
    // The script constructor CSkipButton makes a window under that class name, and the window
    // casts to CSkipButton, TButton and TLayeredWindow alike.
    Run("MakeDialog({ CSkipButton({ name = 'skip', x = 700, y = 550, w = 80, h = 30 }) })");
    TWindow* window = mRoot->FindChild("skip", -1);
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(window->GetClassName().CStr(), "CSkipButton");
    EXPECT_NE(WindowCast<CSkipButton>(window), nullptr);
    auto* button = WindowCast<TButton>(window);
    ASSERT_NE(button, nullptr);
    EXPECT_NE(WindowCast<TLayeredWindow>(window), nullptr);
}

TEST_F(SkipButtonTest, ClickPostsItsPressAsAnyButton)
{
    // The probe panel records the messages it receives. Take clears anything recorded while
    // building, so after Activate and ProcessMessages only the press posted to the parent remains.
    hmtest::TProbe* panel = Add(mBase, "panel", TRect(0, 0, 800, 600));
    auto* skip = new CSkipButton();
    skip->SetName("skip");
    skip->SetSize(80, 30);
    panel->AddChild(skip, true);
    Take();
    EXPECT_TRUE(skip->Activate());
    mManager->ProcessMessages();
    EXPECT_EQ(Take(), (hmtest::TLines{"panel: message 3 skip"}));
}

} // namespace
