// The game's typing text edit: it replaces the engine's "TextEdit" for the
// scripts, clicks one typing sound per accepted character, clears its
// initial text once, and shows its enable window only while it holds text.

#include "core/os/system/unicode.h"
#include "core/platform/event.h"
#include "core/windows/widgets/textedit.h"
#include "game/frontend/customtextedit.h"

#include "tests/game/windows/gamewindowtestsupport.h"

#include <set>
#include <string>
#include <vector>

namespace {

using hmtest::GameWindowTest;

// The typing sounds each TNotingEdit would play, in order; SetUp clears it before every test.
std::vector<std::string> gPlayed;

// Notes the typing sounds instead of playing them.
class TNotingEdit : public TCustomTextEdit {
public:
    static TWindow* Create() { return new TNotingEdit(); }

protected:
    void PlayTypingSound(const TString& name) override { gPlayed.push_back(name.CStr()); }
};

class CustomTextEditTest : public GameWindowTest {
protected:
    void SetUp() override
    {
        GameWindowTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        gPlayed.clear();
        // Registered so the scripts' NotingEdit builds this subclass.
        mManager->AddWindowType("NotingEdit", &TNotingEdit::Create);
    }
    // An edit with the keys, beside a window "ok", focused.
    TNotingEdit* Make(const std::string& keys, const std::string& name = "edit")
    {
        Run("MakeDialog({ NotingEdit({ name = '" + name +
            "', x = 10, y = 10, w = 300, h = 30, font = { '__DEFAULT', 20 }, " + keys +
            " }), Window({ name = 'ok', x = 10, y = 50, w = 60, h = 30 }) })");
        auto* edit = dynamic_cast<TNotingEdit*>(mRoot->FindChild(name.c_str(), -1));
        // Focused so the key events Send delivers reach the edit.
        if (edit)
            mManager->SetFocusWindow(edit);
        return edit;
    }
    // One key as the event pump hands it over: the key, its character.
    void Type(const std::string& utf8, int32_t key)
    {
        Send(kEventKeyDown, 0, 0, key);
        size_t used = 0;
        // The character event carries the code point decoded from the UTF-8 text, as a Unicode
        // event pump does.
        const uint32_t codePoint =
            os::ReadUtf8CodePoint(reinterpret_cast<const unsigned char*>(utf8.c_str()), utf8.size(), used);
        Send(kEventUnicodeChar, 0, 0, int32_t(codePoint));
        Send(kEventKeyUp, 0, 0, key);
    }
    // Letters go with their capital as the key code ('a' with 'A'); anything else uses the
    // character itself.
    void Type(char c) { Type(std::string(1, c), c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); }
    static bool IsTypingSound(const std::string& name)
    {
        // Names are formed from kTypingSoundFormat with 1 to kTypingSounds; any other name counts
        // as a wrong sound.
        for (int n = 1; n <= TCustomTextEdit::kTypingSounds; ++n)
            if (name == TString::Format(TCustomTextEdit::kTypingSoundFormat, n).CStr())
                return true;
        return false;
    }
    static std::string Text(const TTextEdit* edit) { return edit->GetText().CStr(); }
};

// A plain "TextEdit" from a script yields the game's class, which still casts to TTextEdit.
TEST_F(CustomTextEditTest, ScriptsGetTheGamesEdit)
{
    Run("MakeDialog({ TextEdit({ name = 'plain', x = 0, y = 0, w = 100, h = 20 }) })");
    TWindow* edit = mRoot->FindChild("plain", -1);
    ASSERT_NE(edit, nullptr);
    EXPECT_NE(WindowCast<TCustomTextEdit>(edit), nullptr);
    EXPECT_NE(WindowCast<TTextEdit>(edit), nullptr);
    EXPECT_STREQ(edit->GetClassName().CStr(), "TCustomTextEdit");
}

TEST_F(CustomTextEditTest, OneTypingSoundPerCharacterAndNoneForBackspace)
{
    // With length = 4 only three characters fit, so the fourth key is refused.
    TNotingEdit* edit = Make("length = 4");
    ASSERT_NE(edit, nullptr);
    for (char c : std::string("abc"))
        Type(c);
    EXPECT_EQ(Text(edit), "abc");
    ASSERT_EQ(gPlayed.size(), 3u);
    for (const std::string& name : gPlayed)
        EXPECT_TRUE(IsTypingSound(name)) << name;
    // The length is full: refused, silent.
    Type('d');
    EXPECT_EQ(Text(edit), "abc");
    Type("\b", 8);
    EXPECT_EQ(Text(edit), "ab");
    EXPECT_EQ(gPlayed.size(), 3u);
    // The same key through the character event of a non-Unicode pump.
    Send(kEventKeyDown, 0, 0, 'X');
    Send(kEventChar, 0, 0, 'x');
    EXPECT_EQ(Text(edit), "abx");
    EXPECT_EQ(gPlayed.size(), 4u);
}

TEST_F(CustomTextEditTest, TheFourSoundsAreAllChosen)
{
    TNotingEdit* edit = Make("length = 100");
    ASSERT_NE(edit, nullptr);
    // Sixty keys are taken as enough for every one of the kTypingSounds names to be chosen at
    // least once.
    for (int i = 0; i < 60; ++i)
        Type('a');
    std::set<std::string> distinct(gPlayed.begin(), gPlayed.end());
    EXPECT_EQ(distinct.size(), size_t(TCustomTextEdit::kTypingSounds));
}

TEST_F(CustomTextEditTest, ClearInitialEmptiesTheLabelOnceOnTheFirstClickOrKey)
{
    const struct {
        const char* what;
        const char* keys;
        bool click;
        std::string after;
    } cases[] = {
        {"click clears", "clearinitial = true", true, ""},
        {"first key replaces", "clearinitial = true", false, "x"},
        {"without the key the label stays", "clearinitial = false", false, "Your namex"},
    };
    for (const auto& c : cases) {
        TNotingEdit* edit = Make(std::string("label = 'Your name', length = 20, ") + c.keys, c.what);
        ASSERT_NE(edit, nullptr) << c.what;
        EXPECT_EQ(Text(edit), "Your name") << c.what;
        if (c.click)
            EXPECT_TRUE(edit->OnMouseUp(TPoint(5, 5))) << c.what;
        else
            Type('x');
        EXPECT_EQ(Text(edit), c.after) << c.what;
        EXPECT_TRUE(edit->IsInitialTextCleared()) << c.what;
        // Cleared once: a second click is the text's own, a key appends.
        EXPECT_FALSE(edit->OnMouseUp(TPoint(5, 5))) << c.what;
        Type('y');
        EXPECT_EQ(Text(edit), c.after + "y") << c.what;
    }
}

TEST_F(CustomTextEditTest, EnableWindowShowsWhileThereIsText)
{
    TNotingEdit* edit =
        Make("label = 'Name', clearinitial = true, enablewindow = 'ok', utf8 = true, length = 8");
    ASSERT_NE(edit, nullptr);
    // A two-byte UTF-8 character; length = 8 counts it without overflowing.
    const std::string e = "\xC3\xA9"; // é
    struct Step {
        const char* what;
        std::string typed;
        int32_t key;
        std::string text;
        bool shown;
    };
    const Step steps[] = {
        {"first letter", "a", 'A', "a", true}, {"second", e, 0xC9, "a" + e, true},
        {"backspace one", "\b", 8, "a", true}, {"backspace last", "\b", 8, "", false},
        {"non-ASCII alone", e, 0xC9, e, true}, {"its backspace empties the text", "\b", 8, "", false},
    };
    // The ok window starts with no flags, so whether it shows comes only from the edit's text.
    mRoot->FindChild("ok", -1)->SetFlags(0);
    for (const Step& step : steps) {
        // One backspace removes both bytes of é, so the text is empty again and ok is hidden.
        Type(step.typed, step.key);
        EXPECT_EQ(Text(edit), step.text) << step.what;
        EXPECT_EQ(Shown("ok"), step.shown) << step.what;
    }
}

} // namespace
