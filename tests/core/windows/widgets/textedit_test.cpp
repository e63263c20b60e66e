/*
 * Tests of the text edit: typing, cursor keys and deletes over UTF-8 text, length limits, refusals
 * and ignored characters, the escaped display with its blinking cursor, tab order, and pasting. A
 * subclass logs each refusal. Type feeds input the way the pump does, text first and then the byte
 * as a character, so both paths are exercised. Notices processes messages and keeps only refusals
 * and the panel's change notices.
 */
#include "core/platform/event.h"
#include "core/platform/platform.h"
#include "core/windows/modalwindow.h"
#include "core/windows/text/textlayout.h"
#include "core/windows/widgets/textedit.h"
#include "core/windows/windowmessages.h"
#include "tests/core/windows/widgets/widgettestsupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace hmtest;

namespace {

// Notes every refusal notice.
class TNotingEdit : public TTextEdit {
public:
    explicit TNotingEdit(TLines* log) : mLog(log) {}
    bool AcceptEdit(int kind, uint32_t character) override
    {
        // Refusals are logged with the character's code, and the base class still decides the
        // result.
        if (kind == kEditRefused)
            mLog->push_back("refused " + std::to_string(character));
        return TTextEdit::AcceptEdit(kind, character);
    }

private:
    TLines* mLog;
};

class TextEdit : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        mModal = Push("dialog");
        mPanel = Add(mModal, "panel", {0, 0, 400, 300});
        mEdit = MakeEdit("name", 0);
        // Untargeted notices go to the focus window.
        mManager->SetFocusWindow(mPanel);
    }

    TNotingEdit* MakeEdit(const char* name, int top)
    {
        auto* edit = new TNotingEdit(&log);
        edit->SetName(name);
        edit->MoveTo(0, top);
        mPanel->AddChild(edit, true);
        // Each edit is 300 x 30 at x 0 and the given top, on the same panel as the others.
        EXPECT_TRUE(edit->Setup("", 300, 30, 0, "", 20, TColor{1, 1, 1, 1}));
        return edit;
    }

    // Types text as the pump delivers it: the text event, then, when it was
    // not consumed, the character event of its byte.
    bool Type(const std::string& text)
    {
        if (mEdit->OnText(text.c_str()))
            return true;
        // The character path is tried only for a single byte, so multi-byte text that OnText
        // refuses is never retyped byte by byte.
        return text.size() == 1 && mEdit->OnChar(static_cast<unsigned char>(text[0]));
    }
    bool Key(int32_t code, int modifiers = 0)
    {
        // Only the low byte of the code is passed on as the key.
        return mEdit->OnKeyDown(static_cast<unsigned char>(code & 0xFF), modifiers);
    }
    // Change notices and refusals since the last call.
    TLines Notices()
    {
        mManager->ProcessMessages();
        TLines seen;
        for (const std::string& line : Take())
            if (line.rfind("refused", 0) == 0 || line.rfind("panel: message 7", 0) == 0)
                seen.push_back(line);
        return seen;
    }

    TModalWindow* mModal = nullptr;
    TProbe* mPanel = nullptr;
    TNotingEdit* mEdit = nullptr;
};

TEST_F(TextEdit, EditingTable)
{
    const std::string e = "\xC3\xA9"; // é, two bytes
    struct Step {
        const char* what;
        std::function<bool()> action;
        bool consumed;
        std::string text;
        int cursor;
    };
    mEdit->SetUtf8(true);
    // The cursor counts bytes. After "a" and the two-byte é it is at 3, and a left arrow from 3
    // jumps over both bytes of é to 1; a delete there removes both bytes.
    const Step steps[] = {
        {"type a", [&] { return Type("a"); }, true, "a", 1},
        {"type é", [&] { return Type(e); }, true, "a" + e, 3},
        {"type b", [&] { return Type("b"); }, true, "a" + e + "b", 4},
        {"left", [&] { return Key(kKeyLeft); }, true, "a" + e + "b", 3},
        {"left over é", [&] { return Key(kKeyLeft); }, true, "a" + e + "b", 1},
        {"insert <", [&] { return Type("<"); }, true, "a<" + e + "b", 2},
        {"delete é", [&] { return Key(kKeyDelete); }, true, "a<b", 2},
        {"right", [&] { return Key(kKeyRight); }, true, "a<b", 3},
        {"right at end", [&] { return Key(kKeyRight); }, true, "a<b", 3},
        {"delete at end", [&] { return Key(kKeyDelete); }, true, "a<b", 3},
        {"backspace", [&] { return Type("\b"); }, true, "a<", 2},
        {"control char", [&] { return Type("\x01"); }, false, "a<", 2},
        {"backslash", [&] { return Type("\\"); }, true, "a<\\", 3},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(step.action(), step.consumed) << step.what;
        EXPECT_EQ(std::string(mEdit->GetText().CStr()), step.text) << step.what;
        EXPECT_EQ(mEdit->GetCursor(), step.cursor) << step.what;
    }
    // Every consumed change told the parent, deletes included.
    int changes = 0;
    for (const std::string& line : Notices())
        changes += line == "panel: message 7 name";
    EXPECT_EQ(changes, 7);

    // Backspace at the start changes nothing and is not consumed.
    mEdit->SetText("");
    EXPECT_FALSE(Type("\b"));
}

TEST_F(TextEdit, LengthLimitsWithAndWithoutUtf8)
{
    struct Case {
        bool utf8;
        int accepted;
    };
    // Fifteen x's are typed into an empty edit; 9 get through without UTF-8 and 10 with it.
    for (const Case c : {Case{false, 9}, Case{true, 10}}) {
        mEdit->SetText("");
        mEdit->SetUtf8(c.utf8);
        int accepted = 0;
        for (int i = 0; i < 15; ++i)
            accepted += Type("x");
        EXPECT_EQ(accepted, c.accepted) << "utf8 " << c.utf8;
        EXPECT_EQ(mEdit->GetText().Length(), c.accepted);
    }
    // Non-ASCII text needs the UTF-8 flag (or a password edit).
    mEdit->SetText("");
    mEdit->SetUtf8(false);
    EXPECT_FALSE(Type("\xC3\xA9"));
}

TEST_F(TextEdit, RefusedTypingNotifiesOnce)
{
    mEdit->SetMaxLength(1);
    Take();
    // With a maximum length of 1, even the first character is refused, and trying both the text
    // and the character path still logs a single refusal.
    EXPECT_FALSE(Type("x"));
    EXPECT_EQ(Notices(), (TLines{"refused 120"}));
}

TEST_F(TextEdit, IgnoredCharactersAreSwallowedButNoticed)
{
    mEdit->SetIgnore(" ");
    // A space in the ignore set is consumed and left out of the text, yet it sends a change notice
    // just as the typed "a" does.
    EXPECT_TRUE(Type("a"));
    EXPECT_TRUE(Type(" "));
    EXPECT_STREQ(mEdit->GetText().CStr(), "a");
    EXPECT_EQ(Notices(), (TLines{"panel: message 7 name", "panel: message 7 name"}));
}

TEST_F(TextEdit, DisplayEscapesTheTextAndShowsOnlyTheRealCursor)
{
    mEdit->SetText("<cursor>\\");
    // '<' gets a backslash and the backslash is doubled, so text shaped like markup shows
    // literally.
    EXPECT_STREQ(mEdit->GetLayout()->GetText().CStr(), "\\<cursor>\\\\") << "not focused: no cursor";

    mManager->SetFocusWindow(mEdit);
    mClock.Advance(500); // the blink's visible phase: 401..799 ms of each 800
    mEdit->RebuildDisplay();
    // Focused and in the visible phase, the real cursor markup follows the escaped text.
    EXPECT_STREQ(mEdit->GetLayout()->GetText().CStr(), "\\<cursor>\\\\<cursor>");

    mEdit->SetPassword(true);
    mEdit->SetText("\xC3\xA9");
    // A password edit shows one star per byte, two for é, and takes é without the UTF-8 flag.
    EXPECT_STREQ(mEdit->GetLayout()->GetText().CStr(), "**<cursor>");
}

TEST_F(TextEdit, TabMovesToTheNextShownEdit)
{
    TNotingEdit* b = MakeEdit("b", 40);
    TNotingEdit* c = MakeEdit("c", 80);
    // The edits share one tab group. b's cleared flags hide it, so tab from the first edit skips
    // to c and from c wraps back to the first; the tab itself is not consumed.
    ASSERT_TRUE(mEdit->GetTabGroup());
    EXPECT_EQ(mEdit->GetTabGroup(), c->GetTabGroup());
    b->SetFlags(0);
    mManager->SetFocusWindow(mEdit);
    EXPECT_FALSE(mEdit->OnText("\t"));
    EXPECT_EQ(mManager->GetFocusWindow(), c);
    EXPECT_FALSE(c->OnText("\t"));
    EXPECT_EQ(mManager->GetFocusWindow(), mEdit);
}

TEST_F(TextEdit, PasteIsCutCleanedAndNoticed)
{
    // The test is skipped where the clipboard cannot round-trip a string.
    if (!StringToClipboard("probe") || mPlatform->GetClipboardText() != TString("probe"))
        GTEST_SKIP() << "no clipboard in this video driver";
    struct Case {
        const char* clipboard;
        bool utf8;
        const char* text;
    };
    const Case cases[] = {
        {"abc\tdef<b>ghijklmnop", false, "abcdef<b>"}, // cut to 10 characters, control bytes out
        {"\xC3\xA9t\xC3\xA9", false, "old"},            // non-ASCII refused without UTF-8
        {"\xC3\xA9t\xC3\xA9", true, "\xC3\xA9t\xC3\xA9"},
    };
    for (const Case& c : cases) {
        mEdit->SetText("old");
        mEdit->SetUtf8(c.utf8);
        ASSERT_TRUE(StringToClipboard(c.clipboard));
        Take();
        // Control with V pastes. Each expected text either replaces "old" entirely or keeps it
        // when the paste is refused.
        Key('V', kModControl);
        EXPECT_STREQ(mEdit->GetText().CStr(), c.text) << c.clipboard;
    }
    StringToClipboard("xyz");
    mManager->SetFocusWindow(mPanel);
    Notices();
    // With the focus on the panel, Shift with Insert sent straight to the edit still pastes, and
    // the paste sends one change notice.
    EXPECT_TRUE(Key(kKeyInsert, kModShift));
    EXPECT_STREQ(mEdit->GetText().CStr(), "xyz");
    EXPECT_EQ(Notices(), (TLines{"panel: message 7 name"}));
}

} // namespace
