/*
 * Checks that window descriptions run through the fixture's script become the engine's widget
 * types with the properties they give. It also checks that a button's name reaches its action as a
 * plain value rather than as script text, and that markup in untrusted text is escaped.
 */
#include "core/windows/text/textlayout.h"
#include "core/windows/widgets/button.h"
#include "core/windows/widgets/image.h"
#include "core/windows/widgets/slider.h"
#include "core/windows/widgets/text.h"
#include "core/windows/widgets/textedit.h"
#include "tests/core/windows/script/windowscripttestsupport.h"

#include <gtest/gtest.h>

using namespace hmtest;

namespace {

using ScriptWidgets = WindowScriptTest;

TEST_F(ScriptWidgets, EngineTypesAreMadeFromDescriptions)
{
    Run(R"(
MakeDialog({
  Bitmap({ name = "picture", x = 1, y = 2, w = 30, h = 40 }),
  Button({ name = "ok", w = 60, h = 20,
    Text({ name = "label", w = 60, h = 20, label = "Ok", font = { "__DEFAULT", 0 } }),
  }),
  Text({ name = "caption", w = 100, h = 20, label = "Hello" }),
  TextEdit({ name = "entry", w = 100, h = 20, label = "#typed", length = 5 }),
  Slider({ name = "level", w = 100, h = 10, value = 0.5 }),
}))");
    EXPECT_NE(WindowCast<TImage>(mRoot->FindChild("picture", 1)), nullptr);
    TButton* ok = WindowCast<TButton>(mRoot->FindChild("ok", 1));
    ASSERT_NE(ok, nullptr);
    EXPECT_STREQ(ok->GetLabel().CStr(), "Ok");
    TText* label = WindowCast<TText>(ok->FindChild("label", 1));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetLayout()->GetSize(), 12) << "a font size of 0 becomes 12";
    TText* caption = WindowCast<TText>(mRoot->FindChild("caption", 1));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->GetLayout()->GetSize(), 16);
    EXPECT_FLOAT_EQ(caption->GetLayout()->GetColor().green, 1.0f) << "no font: green";
    EXPECT_FLOAT_EQ(caption->GetLayout()->GetColor().red, 0.0f);
    TTextEdit* entry = WindowCast<TTextEdit>(mRoot->FindChild("entry", 1));
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->GetText().CStr(), "#typed") << "an edit's label is always literal";
    EXPECT_EQ(entry->GetMaxLength(), 5);
    TSlider* level = WindowCast<TSlider>(mRoot->FindChild("level", 1));
    ASSERT_NE(level, nullptr);
    EXPECT_FLOAT_EQ(level->GetValue(), 0.5f);
}

TEST_F(ScriptWidgets, AButtonsNameReachesItsActionAsAValue)
{
    Run(R"(
function Clicked() end
MakeDialog({
  Button({ name = "x]] injected = true --[[", w = 60, h = 20, command = Clicked }),
}))");
    TButton* button = WindowCast<TButton>(mRoot->FindChild("x]] injected = true --[[", 1));
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->GetAction(), nullptr);
    button->Click();
    // Click runs the button's action, after which GetButtonName answers the name of the button
    // that was clicked.
    Run("named = GetButtonName()");
    EXPECT_EQ(Global("named"), "x]] injected = true --[[");
    // The name holds a closing long bracket and a comment opener, so splicing it into script text
    // would set injected; a nil injected shows the name went through as a value.
    EXPECT_EQ(Global("injected"), "<nil>");
}

TEST_F(ScriptWidgets, UntrustedTextIsEscapedForDisplay)
{
    Run(R"(shown = EscapeMarkup("<a x>\\"))");
    EXPECT_EQ(Global("shown"), "\\<a x>\\\\");
}

} // namespace
