// The prelude's script half of the window system: colours and layout
// helpers, default styles while descriptions build, the blocking dialog
// calls and their closing notices, timed pauses, the splash screen without
// a movie, and the game-state helper.

#include "core/platform/filemap.h"
#include "core/platform/gamestate.h"
#include "core/windows/windowmessages.h"
#include "windowscripttestsupport.h"

#include <cstring>

namespace {

using hmtest::TCountedMessage;
using hmtest::WindowScriptTest;

class Prelude : public WindowScriptTest {
protected:
    void AddFile(const char* name, const char* text) { RegisterMemoryFile(name, text, std::strlen(text)); }
    void Deliver(int type, const std::string& text)
    {
        mScript->DeliverToScript(new TCountedMessage(type, text.c_str()), nullptr);
    }
    // Idle events until the script stops waiting or `limit` passed.
    void IdleUntilDone(int limit = 20)
    {
        for (int i = 0; i < limit && mScript->IsSuspended(); ++i)
            Idle();
    }
};

TEST_F(Prelude, ColoursAndDistributions)
{
    Run(R"(
local function Join(t) return table.concat(t, ",") end
red = Join(Color(255, 0, 0))
half = Join(Color(0, 51, 255, 51))
plain = Join(FColor(0.5, 0.25, 1))
gDialogWidth, gDialogHeight = 800, 300
across = Join(DistributeX(3))
down = Join(DistributeY(2)))");
    EXPECT_EQ(Global("red"), "1,0,0,1");
    EXPECT_EQ(Global("half"), "0,0.2,1,0.2");
    EXPECT_EQ(Global("plain"), "0.5,0.25,1,1");
    EXPECT_EQ(Global("across"), "200,400,600");
    EXPECT_EQ(Global("down"), "100,200");
}

TEST_F(Prelude, DefaultStylesHoldWithinTheirDescriptionAndGroupsBuildIntoTheParent)
{
    Run(R"(
first = { name = "first" }
second = { name = "second" }
MakeDialog({
  SetStyle({ w = 10, h = 10 }),
  BeginGroup(),
  Window(first),
  Group({ AppendStyle({ w = 20 }), Window({ name = "grouped" }) }),
  Window(second),
})
groups = first.beginGroup .. "," .. second.beginGroup
restored = tostring(gCurrentDefaultStyle.w))");
    auto size = [&](const char* name) {
        TWindow* w = mRoot->FindChild(name, 1);
        return w ? std::to_string(w->GetWidth()) + "x" + std::to_string(w->GetHeight()) : "missing";
    };
    EXPECT_EQ(size("first"), "10x10");
    EXPECT_EQ(size("grouped"), "20x10"); // a child of the root, its style on the outer one
    EXPECT_EQ(size("second"), "10x10");
    EXPECT_EQ(Global("groups"), "1,0");
    EXPECT_EQ(Global("restored"), "nil");
}

TEST_F(Prelude, DoModalReturnsTheValueItsDialogClosedWith)
{
    AddFile("scripts/ask.lua", R"(
MakeDialog({ Window({ name = "question", w = 40, h = 20 }) })
asked = GetWindowDepth()
CloseWindow("yes"))");
    Run("return function() answer = DoModal('scripts/ask.lua') after = tostring(gReturnValue) end");
    EXPECT_EQ(Global("asked"), "2");
    EXPECT_EQ(mManager->GetTopModal()->GetWidth(), 800); // grown over its children
    IdleUntilDone();
    EXPECT_EQ(Global("answer"), "yes");
    EXPECT_EQ(Global("after"), "nil");
    EXPECT_EQ(mManager->GetTopModal(), mRoot);
    // The notice it waited for carried the id PushModal gave.
    Run("noticeType = gLastMessage.type");
    EXPECT_EQ(Global("noticeType"), "6");
}

// Whether every byte of `text` is printable ASCII, a line break, or part
// of a well-formed UTF-8 character (the bytes a log reader can show).
bool IsPlainText(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n' || (c >= 0x20 && c < 0x7F)) {
            ++i;
            continue;
        }
        size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (n == 0 || i + n > text.size())
            return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

// A screen whose script is missing, not a script at all, or fails half way
// closes again, is logged (as text) and told to the game, and the loop of
// the screen under it goes on handling its messages.
TEST_F(Prelude, AFailingScreenClosesAndTheScreenUnderItGoesOn)
{
    static const char kBinary[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe\x01\x1b[2J";
    RegisterMemoryFile("scripts/binary.lua", kBinary, sizeof kBinary - 1);
    AddFile("scripts/halfway.lua", R"(
MakeDialog({ Window({ name = "built", w = 40, h = 20 }) })
NoSuchFunction())");
    struct TCase {
        const char* file;
        const char* logged; // in the log line of the failure
    };
    const TCase cases[] = {
        {"scripts/missing.lua", "the screen scripts/missing.lua could not be opened: "},
        {"scripts/binary.lua", "the screen scripts/binary.lua could not be opened: "},
        {"scripts/halfway.lua", "the screen scripts/halfway.lua could not be opened: "},
    };
    // The main menu's way: its loop opens a screen for a button press.
    Run(R"(
function OnScreenFailed(file) told = file end
return function()
  while true do
    local m = WaitForMessage()
    if m and m.type == kButtonPress then
      handled = m.name
      if string.find(m.name, "^scripts/") then
        result = DoModal(m.name)
      end
    end
  end
end)");
    ASSERT_TRUE(Waiting());
    for (const TCase& c : cases) {
        Run("told = nil; result = 'unset'");
        Deliver(kButtonPress, c.file);
        IdleUntilDone(3);
        EXPECT_EQ(mManager->GetTopModal(), mRoot) << c.file;
        EXPECT_EQ(mRoot->FindChild("built", -1), nullptr) << c.file;
        EXPECT_EQ(Global("told"), c.file);
        EXPECT_EQ(Global("result"), "<nil>") << c.file;
        ASSERT_TRUE(Waiting()) << c.file << ": the loop under the screen has ended";
        Deliver(kButtonPress, "options");
        EXPECT_EQ(Global("handled"), "options") << c.file;
        const std::string log = LogText();
        EXPECT_NE(log.find(c.logged), std::string::npos) << c.file << ":\n" << log;
        EXPECT_TRUE(IsPlainText(log)) << log;
    }
}

// At the depth bound no screen opens: every dialog call answers as for a
// screen that could not be opened, and reports it where every script error
// goes, to _ALERT when that is a function that succeeds, else to the log,
// whatever a script did to the global _ReportError; so does a screen whose
// script fails. A splash screen is named by its movie, else by its picture.
TEST_F(Prelude, AScreenThatCannotOpenIsReportedWhateverTheAlertAndTheCallerGoesOn)
{
    struct TAlert {
        const char* setup;
        bool takes; // the report reaches _ALERT, not the log
    };
    const TAlert alerts[] = {
        {"function _ALERT(m) gAlerted = m end", true},
        {"_ALERT = nil", false},
        {"function _ALERT(m) error('the alert fails too') end", false},
        {"_ALERT = 'no function'", false},
        {"_ReportError = nil function _ALERT(m) gAlerted = m end", true},
        {"_ReportError = nil _ALERT = nil", false},
    };
    // Each call with each _ALERT answers nil, leaves the depth as it was and
    // reports a text that begins with `report`.
    const auto expectReported = [&](const std::string& call, const std::string& report) {
        for (const TAlert& alert : alerts) {
            SCOPED_TRACE(std::string(alert.setup) + "; " + call);
            Run(std::string(alert.setup) + " gAlerted = nil before = GetWindowDepth()");
            OpenLog(mFolder.string().c_str());
            Run("local ok, result = pcall(function() return " + call +
                " end) answer = tostring(ok) .. ',' .. tostring(result) same = GetWindowDepth() == before");
            EXPECT_EQ(Global("answer"), "true,nil");
            EXPECT_EQ(Global("same"), "true");
            const std::string log = LogText();
            if (alert.takes) {
                EXPECT_EQ(Global("gAlerted").rfind(report, 0), 0u) << Global("gAlerted");
                EXPECT_EQ(log.find(report), std::string::npos) << log;
            } else {
                EXPECT_EQ(Global("gAlerted"), "<nil>");
                EXPECT_NE(log.find("ERROR: window script: " + report), std::string::npos) << log;
            }
        }
    };

    Run("first = PushModal('bottom') for i = 2, " + std::to_string(kMaxWindowDepth - 1) +
        " do PushModal('m') end refused = PushModal('over')");
    ASSERT_EQ(Global("refused"), "");
    const std::pair<const char*, const char*> refused[] = {
        {"DoModal('screens/a.lua')", "the screen screens/a.lua"},
        {"DisplayDialog({ 'screens/b.lua' })", "the screen screens/b.lua"},
        {"DoMainWindow('screens/c.lua')", "the screen screens/c.lua"},
        {"DisplaySplash('intro.swf', 'intro.png', 100)", "the splash screen intro.swf"},
        {"DisplaySplash('', 'intro.png', 100)", "the splash screen intro.png"},
        {"DisplaySplash(nil, nil, 100)", "the splash screen"},
    };
    for (const auto& [call, screen] : refused)
        expectReported(call, std::string(screen) + " could not be opened: windows nest too deep");
    Run("DoPopModal(first) depth = GetWindowDepth()");
    EXPECT_EQ(Global("depth"), "1");

    expectReported("DoModal('screens/missing.lua')", "the screen screens/missing.lua could not be opened: ");
    Idle();
}

TEST_F(Prelude, AClosingNoticeForAnotherDialogIsRememberedForItsWait)
{
    Run(R"(
return function()
  WaitForCloseMessage("b")
  firstDone = "b"
  WaitForCloseMessage("a")
  secondDone = "a"
end)");
    Deliver(kModalClosed, "a");
    EXPECT_EQ(Global("firstDone"), "<nil>");
    Deliver(kGeneric, "noise");
    Deliver(kModalClosed, "b");
    EXPECT_EQ(Global("firstDone"), "b");
    // "a" closed earlier: the second wait returns at once.
    EXPECT_EQ(Global("secondDone"), "a");
    EXPECT_FALSE(mScript->IsSuspended());
    Run("left = tostring(gClosedWindows.a)");
    EXPECT_EQ(Global("left"), "nil");
}

TEST_F(Prelude, PauseEndsEarlyOnAnyKeyAndKeepsOtherMessages)
{
    Run("return function() Pause(1000, true) paused = 'key' Pause(1000) paused = 'time' end");
    Due(100);
    Deliver(1001, "kept");
    EXPECT_EQ(Global("paused"), "<nil>");
    Deliver(kPressAnyKey, "raw:A");
    EXPECT_EQ(Global("paused"), "key");
    // Without anyKey a key press is kept too, and only the time ends it.
    Deliver(kPressAnyKey, "raw:B");
    Due(500);
    EXPECT_EQ(Global("paused"), "key");
    Due(500);
    EXPECT_EQ(Global("paused"), "time");
    Run("kept = gMessageQueue[1].name .. ',' .. gMessageQueue[2].name .. ',' .. table.getn(gMessageQueue)");
    EXPECT_EQ(Global("kept"), "kept,raw:B,2");
    Run("return function() FlushMessages() flushed = table.getn(gMessageQueue) end");
    Due(1);
    EXPECT_EQ(Global("flushed"), "0");
}

TEST_F(Prelude, ASplashWithoutMovieOrImageLeavesNoModalWindow)
{
    Run("return function() DisplaySplash(nil, nil, 500) DisplaySplash('', '', 500) done = GetWindowDepth() "
        "end");
    EXPECT_EQ(Global("done"), "1");
    EXPECT_EQ(Global("inMovie"), "false");
    EXPECT_EQ(mManager->GetTopModal(), mRoot);
    Run("DisplayDialog({}) DisplayDialog({ '' }) depth = GetWindowDepth()");
    EXPECT_EQ(Global("depth"), "1");
    Idle();
}

TEST_F(Prelude, StatesAndHotKeysThroughTheirHelpers)
{
    TModalWindow* dialog = Push("dialog");
    Run(R"(
SetState(kPause, true)
SetState("count", 12)
SetState(kMute, false)
RegisterHotkey("@Q")
RegisterHotkey("@Q", "quit"))");
    TGameState* states = TGameState::GetInstance();
    EXPECT_STREQ(states->GetState("pause").CStr(), "1");
    EXPECT_STREQ(states->GetState("count").CStr(), "12");
    EXPECT_STREQ(states->GetState("mute").CStr(), "0");
    // The registered key activates the button of that name.
    auto* quit = new hmtest::TFakeButton("quit", &log, false, false);
    dialog->AddChild(quit, false);
    Take();
    EXPECT_TRUE(dialog->OnKeyDown('Q', 0));
    EXPECT_EQ(Take(), (hmtest::TLines{"quit: activate"}));
}

} // namespace
