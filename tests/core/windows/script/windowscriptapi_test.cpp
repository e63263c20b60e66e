// The window script's functions as scripts call them: hot-key markers,
// labels, showing and hiding by name across modal windows, modal windows
// by name and id, buttons' actions and toggles, localised text, filling
// rectangles on the display, and the functions on the current window.

#include "core/graphics/display/renderer.h"
#include "core/os/display/pngfile.h"
#include "core/platform/filemap.h"
#include "windowscripttestsupport.h"

#include <algorithm>
#include <cstring>

namespace {

using hmtest::TLabelWindow;
using hmtest::TScriptButtonWindow;
using hmtest::ExpectLongTextCut;
using hmtest::kLongScriptText;
using hmtest::WindowScriptTest;

class WindowScriptApi : public WindowScriptTest {
protected:
    // Calls `call` (an expression) and answers its results joined by '|'.
    std::string Eval(const std::string& call)
    {
        Run("local r = {" + call +
            "} result = '' for i = 1, table.getn(r) do result = result .. "
            "(i > 1 and '|' or '') .. tostring(r[i]) end");
        return Global("result");
    }
};

TEST_F(WindowScriptApi, HotKeyMarkersAreStrippedAndTagged)
{
    struct Case {
        const char* label;
        const char* stripped; // label|key
    };
    const Case strips[] = {
        {"Play", "Play|"},
        {"&Play", "Play|@P"},
        {"P&lay", "Play|@l"},
        {"Play&", "Play|"},
        {"&&x", "&x|@&"},
        {"Caf&\xC3\xA9", "Caf\xC3\xA9|"}, // the start of a multi-byte character
        {"a&\x80z", "a\x80z|@\x80"},      // a continuation byte is kept
    };
    for (const Case& c : strips)
        EXPECT_EQ(Eval(std::string("StripKeyFromLabel('") + c.label + "')"), c.stripped) << c.label;

    struct Tag {
        const char* key;
        const char* label;
        const char* tagged;
    };
    const Tag tags[] = {
        {"", "Play", "Play"},   {"@P", "Play", "<u>P</u>lay"},     {"@p", "apple Pie", "a<u>p</u>ple Pie"},
        {"@z", "Play", "Play"}, {"ctrl-q", "Quit", "<u>Q</u>uit"},
    };
    for (const Tag& t : tags)
        EXPECT_EQ(Eval(std::string("TagHotKey('") + t.key + "', '" + t.label + "', 'unused')"), t.tagged)
            << t.key << " " << t.label;
    // A label with its marker before the P comes back tagged at its first P.
    Run("local label, key = StripKeyFromLabel('&Play') tagged = TagHotKey(key, label)");
    EXPECT_EQ(Global("tagged"), "<u>P</u>lay");
}

TEST_F(WindowScriptApi, LabelsOfTextsAndButtonsByName)
{
    TModalWindow* dialog = Push("dialog");
    dialog->AddChild(new TLabelWindow("title", "Hello"), false);
    Add(dialog, "plain", TRect(0, 0, 10, 10));
    const struct {
        const char* call;
        const char* answer;
    } cases[] = {
        {"GetLabel('title')", "Hello"},
        {"GetLabel('plain')", "plain_is_not_a_TText_window_or_TButton"},
        {"GetLabel('ghost')", "ghost_is_not_found"},
        {"SetLabel('title', 'Bye') return GetLabel('title')", "Bye"},
        {"SetLabel('plain', 'x') return GetLabel('plain')", "plain_is_not_a_TText_window_or_TButton"},
    };
    for (const auto& c : cases) {
        Run(std::string("answer = (function() ") + (std::strstr(c.call, "return") ? "" : "return ") + c.call +
            " end)()");
        EXPECT_EQ(Global("answer"), c.answer) << c.call;
    }
}

TEST_F(WindowScriptApi, EnableWindowSearchesTheModalWindowsFromTheTopDown)
{
    hmtest::TProbe* back = Add(mRoot, "back", TRect(0, 0, 10, 10));
    auto* button = new TScriptButtonWindow("button");
    mRoot->AddChild(button, false);
    TModalWindow* dialog = Push("dialog");
    hmtest::TProbe* front = Add(dialog, "front", TRect(0, 0, 10, 10));
    EXPECT_EQ(Eval("EnableWindow('back', false)"), "true");
    EXPECT_FALSE(back->GetFlags() & kWindowVisible);
    EXPECT_EQ(Eval("EnableWindow('front', false)"), "true");
    EXPECT_FALSE(front->GetFlags() & kWindowVisible);
    EXPECT_EQ(Eval("EnableWindow('back', true)"), "true");
    EXPECT_TRUE(back->GetFlags() & kWindowVisible);
    EXPECT_EQ(Eval("EnableWindow('ghost', true)"), "false");
    // A hidden button lets go of the pointer.
    EXPECT_EQ(Eval("EnableWindow('button', false)"), "true");
    EXPECT_EQ(button->mLeaves, 1);
    EXPECT_TRUE(mManager->IsDirty());
}

TEST_F(WindowScriptApi, ModalWindowsByNameAndId)
{
    EXPECT_EQ(Eval("GetWindowDepth()"), "1");
    Run("first = PushModal('same') second = PushModal('same')");
    EXPECT_NE(Global("first"), Global("second"));
    EXPECT_EQ(Global("second"), std::string(mManager->GetTopModal()->GetIdString().CStr()));
    EXPECT_EQ(std::string(mManager->GetTopModal()->GetName().CStr()), "same");
    EXPECT_EQ(mScript->GetCurrentWindow(), mManager->GetTopModal());
    EXPECT_EQ(Eval("GetWindowDepth()"), "3");
    // Whether one is open is asked by the id its push gave: no name counts,
    // nor the id of a window inside it, modal window of none.
    Run("MakeDialog({ Window({ name = 'inside', x = 0, y = 0, w = 10, h = 10 }) })");
    const std::string inside = mManager->GetTopModal()->FindChild("inside", 1)->GetIdString().CStr();
    EXPECT_EQ(Eval("IsModalOpen(first) and IsModalOpen(second)"), "true");
    EXPECT_EQ(Eval("IsModalOpen('same')"), "false");
    EXPECT_EQ(Eval("IsModalOpen('" + inside + "')"), "false");
    // Popping by the first id takes the one above it too.
    Run("DoPopModal(first)");
    EXPECT_EQ(Eval("GetWindowDepth()"), "1");
    EXPECT_EQ(Eval("IsModalOpen(first) or IsModalOpen(second)"), "false");
    EXPECT_EQ(mScript->GetCurrentWindow(), mRoot);
    Idle();
}

// A script may stack modal windows as deep as windows may nest, and asks
// for more in vain: 30000 pushes end with the stack at the bound, where no
// window takes a child. The top one made opaque covers every window of the
// stack down to the screen, and uncovers them all when it is clear again;
// popping the lowest leaves the stack as it was before.
TEST_F(WindowScriptApi, ThirtyThousandModalPushesEndWithTheStackAtItsBound)
{
    Run("first = PushModal('m0') refused = 0 "
        "for i = 1, 29999 do if PushModal('m' .. i) == '' then refused = refused + 1 end end "
        "screen = DoModal('screens/never.lua')");
    EXPECT_EQ(Eval("GetWindowDepth()"), std::to_string(kMaxWindowDepth));
    EXPECT_EQ(Global("refused"), std::to_string(30000 - (kMaxWindowDepth - 1)));
    EXPECT_EQ(Global("screen"), "<nil>");
    const std::string text = LogText();
    EXPECT_NE(text.find("PushModal: windows nest no deeper than 4096 levels; 'm29999' is not pushed"),
              std::string::npos);
    EXPECT_NE(text.find("the screen screens/never.lua could not be opened: windows nest too deep"),
              std::string::npos);
    TWindow* top = mManager->GetTopModal();
    EXPECT_EQ(top->GetDepth(), kMaxWindowDepth - 1);
    EXPECT_EQ(mManager->GetFocusWindow(), top);
    EXPECT_EQ(mScript->GetCurrentWindow(), top);
    ASSERT_EQ(mRoot->GetChildren().size(), 1u);
    TWindow* lowest = mRoot->GetChildren().front();
    EXPECT_EQ(std::string(lowest->GetIdString().CStr()), Global("first"));
    auto* backdrop = new TWindow();
    EXPECT_FALSE(top->AddChild(backdrop, false));
    top->RemoveChild(backdrop);
    delete backdrop;
    top->SetFlags(kWindowVisible | kWindowOpaque);
    EXPECT_TRUE(lowest->GetFlags() & kWindowOpaque);
    EXPECT_TRUE(mRoot->GetFlags() & kWindowOpaque);
    top->SetFlags(kWindowVisible);
    EXPECT_FALSE(lowest->GetFlags() & kWindowOpaque);
    EXPECT_FALSE(mRoot->GetFlags() & kWindowOpaque);

    Run("DoPopModal(first)");
    Idle();
    EXPECT_EQ(Eval("GetWindowDepth()"), "1");
    EXPECT_EQ(mManager->GetTopModal(), mRoot);
    EXPECT_EQ(mManager->GetFocusWindow(), mRoot);
    EXPECT_EQ(mScript->GetCurrentWindow(), mRoot);
    EXPECT_FALSE(mRoot->GetClock().IsPaused());
    EXPECT_TRUE(mRoot->GetChildren().empty());
}

// A script names windows, types, files and labels as long as it likes: a
// log line quotes each such text by its start and its length, one line of
// text whatever the text holds.
TEST_F(WindowScriptApi, ALogLineQuotesALongScriptTextByItsStartAndLength)
{
    Run(kLongScriptText);
    struct TCase {
        std::string script;
        std::string logged; // the line quotes the text's cut after this
        int keyPress;       // pressed after the script when not 0
    };
    const TCase cases[] = {
        {"GenericCreate({ typename = gLong })", "ERROR: GenericCreate: no window type '", 0},
        {"MakeDialog({ Bitmap({ name = 'b', alpha = gLong }) })", "PopBool used on lua string ", 0},
        {"MakeDialog({ Text({ name = 'empty', label = gLong }) })",
         "ERROR: Attempting to create text window of size(0,0): named 'empty', label '", 0},
        {"MakeDialog({ Text({ name = gLong }) })", "ERROR: Attempting to create text window of size(0,0): named '",
         0},
        {"StartMovie(gLong, false, false)", "StartMovie: no movie player; '", 0},
        {"_GetString(gLong, '', '', '', '', '')", " ##### : Missing string for label '", 0},
        {"gHot = PushModal('hot') _RegisterHotkey('@k', gLong)", "ERROR: Hot key button not found. Button:'", 'K'},
        {"local first = PushModal('m') for i = 2, " + std::to_string(kMaxWindowDepth - 1) +
             " do PushModal('m') end PushModal(gLong) DoPopModal(first)",
         "ERROR: PushModal: windows nest no deeper than 4096 levels; '", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.script.substr(0, 60));
        OpenLog(mFolder.string().c_str());
        Run(c.script);
        if (c.keyPress)
            Send(kEventKeyDown, 0, 0, c.keyPress);
        ExpectLongTextCut(LogText(), c.logged);
    }
    Run("DoPopModal(gHot)");
    Idle();
}

TEST_F(WindowScriptApi, ButtonsKeepTheirActionAndShareTheirToggleByName)
{
    auto* below = new TScriptButtonWindow("option");
    mRoot->AddChild(below, false);
    TModalWindow* dialog = Push("dialog");
    auto* above = new TScriptButtonWindow("option");
    dialog->AddChild(above, false);
    Add(dialog, "plain", TRect(0, 0, 5, 5));

    Run(R"(
weak = setmetatable({}, { __mode = "v" })
local function Make(name) local f = function() return name end weak[name] = f return f end
SetCommand("option", Make("kept"))
SetCommand("plain", Make("plain"))
SetCommand("ghost", Make("ghost"))
collectgarbage())");
    ASSERT_NE(above->mCommand, nullptr);
    EXPECT_EQ(below->mCommand, nullptr);
    EXPECT_EQ(above->mCommand->Call(), 0);
    EXPECT_STREQ(lua_tostring(L, -1), "kept");
    lua_pop(L, 1);
    // A window that is no button lets the function go.
    Run("gone = tostring(weak.plain == nil and weak.ghost == nil) kept = tostring(weak.kept ~= nil)");
    EXPECT_EQ(Global("gone"), "true");
    EXPECT_EQ(Global("kept"), "true");

    EXPECT_EQ(Eval("GetButtonToggleState('option')"), "false");
    Run("SetButtonToggleState('option', true)");
    EXPECT_TRUE(above->mOn);
    EXPECT_TRUE(below->mOn);
    above->mOn = false;
    EXPECT_EQ(Eval("GetButtonToggleState('option')"), "false"); // the top one answers
    EXPECT_EQ(Eval("GetButtonToggleState('plain')"), "false");
}

TEST_F(WindowScriptApi, LocalisedTextSubstitutesItsArgumentsOrIsLiteral)
{
    static const char kTable[] = "<Row><Cell><Data>greeting</Data></Cell><Cell><Data>%1% met %2%, %3%, %4% "
                                 "and %5%</Data></Cell></Row>";
    RegisterMemoryFile("strings-test.xml", kTable, sizeof kTable - 1);
    ASSERT_TRUE(mPlatform->GetStringTable()->LoadStringTable("strings-test.xml"));
    const struct {
        const char* call;
        const char* answer;
    } cases[] = {
        {"GetString('greeting', 'Ada', 'Bo', 'Cy', 'Di', 'Ed')", "Ada met Bo, Cy, Di and Ed"},
        {"GetString('greeting', 'Ada')", "Ada met , ,  and "},
        {"_GetString('#Plain %1% text', 'x', '', '', '', '')", "Plain %1% text"},
        {"GetString('#')", ""},
        {"GetString('missing')", "#####"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.call), c.answer) << c.call;
}

TEST_F(WindowScriptApi, FunctionsOnTheCurrentWindow)
{
    TModalWindow* dialog = Push("dialog");
    dialog->SetSize(400, 300);
    hmtest::TProbe* panel = Add(dialog, "panel", TRect(0, 0, 100, 50));
    Add(panel, "field", TRect(0, 0, 10, 10));
    hmtest::TProbe* wide = Add(panel, "wide", TRect(0, 0, 300, 120));
    mScript->PushCurrentWindow(panel);

    Run("SetWindowName('renamed')");
    EXPECT_EQ(std::string(panel->GetName().CStr()), "renamed");
    Run("closing = CreateCloseMessage() closeType = closing.type closeName = closing.name");
    EXPECT_EQ(Global("closeType"), "1");
    EXPECT_EQ(Global("closeName"), std::string(panel->GetIdString().CStr()));

    // Placed like a description's coordinates against the parent.
    Run("SetPosition('field', kCenter, kMax - 20)");
    EXPECT_EQ(panel->FindChild("field", 1)->GetRect(), TRect(45, 30, 55, 40));

    Run("RealSetFocus('field')");
    EXPECT_EQ(mManager->GetFocusWindow(), panel->FindChild("field", 1));
    Run("RealSetFocus('ghost')");
    EXPECT_EQ(mManager->GetFocusWindow(), nullptr);

    Run("DoFitToChildren()");
    EXPECT_EQ(panel->GetWidth(), 300);
    EXPECT_EQ(panel->GetHeight(), 120);
    Run("DestroyWindow('wide')");
    EXPECT_EQ(panel->FindChild("wide", 1), nullptr);
    (void)wide;

    Run("PopWindow() PopWindow() PopWindow()");
    EXPECT_EQ(mScript->GetCurrentWindow(), dialog);

    Run("ClearModalChildren()");
    EXPECT_TRUE(dialog->GetChildren().empty());
    EXPECT_EQ(dialog->GetRect(), TRect(0, 0, 0, 0));
    Idle();
}

TEST_F(WindowScriptApi, DestroyingAModalWindowPopsItWithTheWindowsAboveIt)
{
    TModalWindow* lower = Push("lower");
    Push("dialog");
    Push("above");
    ASSERT_TRUE(lower->GetClock().IsPaused());
    mScript->ResetCurrentWindow(lower);
    Run("DestroyWindow('dialog')");
    // Unlinked without popping, the dialog left the window below paused
    // for good and the stack pointing at windows that were gone.
    EXPECT_EQ(mManager->GetTopModal(), lower);
    EXPECT_FALSE(lower->GetClock().IsPaused());
    EXPECT_EQ(lower->FindChild("dialog", -1), nullptr);
    Idle();
    EXPECT_EQ(mManager->GetTopModal(), lower);
}

TEST_F(WindowScriptApi, PostedMessagesQueueAsScriptMessages)
{
    TModalWindow* dialog = Push("dialog");
    hmtest::TProbe* probe = Add(dialog, "probe", TRect(0, 0, 5, 5));
    dialog->SetFocusChild(probe);
    Add(mRoot, "under", TRect(0, 0, 5, 5));
    Run("PostMessage(CreateNamedMessage(1001, 'plain')) PostMessageToParent(CreateNamedMessage(1002, 'up')) "
        "PostMessage('not a message')");
    Take();
    Idle();
    // The first goes to the focus window, the second to the dialog's parent
    // (the root), where the wrapped script message reaches the script.
    const hmtest::TLines lines = Take();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "probe: message 1001 plain (wrapped)"), lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "probe: message 1002 up (wrapped)"), lines.end());
    Run("n = table.getn(gMessageQueue) last = gMessageQueue[n].name");
    EXPECT_EQ(Global("last"), "up");
    EXPECT_NE(LogText().find("PostMessage: the argument is not a message"), std::string::npos);
}

class WindowScriptFill : public WindowScriptTest {
protected:
    bool WithDisplay() const override { return true; }
};

// Windows made inside one another without PopWindow nest no deeper than
// the bound, and every walk of the tree (drawing, the pointer's hit tests,
// a press, hiding and showing, deletion) holds at that depth.
TEST_F(WindowScriptFill, WindowsNestedWithoutEndStopAtTheBoundAndEveryWalkHolds)
{
    Run("made = 0 for i = 1, 40000 do "
        "if GenericCreate({ typename = 'Window', name = 'w' .. i, x = 1, y = 1, w = 700, h = 500 }) then "
        "made = made + 1 end end");
    EXPECT_EQ(Global("made"), std::to_string(kMaxWindowDepth - 1));
    EXPECT_NE(
        LogText().find("GenericCreate: windows nest no deeper than 4096 levels; the window is not made"),
        std::string::npos);
    EXPECT_EQ(mScript->GetCurrentWindow()->GetDepth(), kMaxWindowDepth - 1);
    mManager->Invalidate();
    Idle();
    Send(kEventMouseMove, 300, 300);
    Send(kEventMouseDown, 300, 300);
    Send(kEventMouseUp, 300, 300);
    Send(kEventMouseLeave);
    Run("EnableWindow('w1', false) EnableWindow('w1', true)");
    mManager->Invalidate();
    Idle();
    Run("ClearModalChildren()");
    Idle();
    EXPECT_TRUE(mRoot->GetChildren().empty());
}

// A widget that adds a child of its own as it is made (a button its
// images, a slider its thumb) may stand at the last level windows may
// take: there the child is refused, and the widget stands without it, is
// drawn, pressed and deleted.
TEST_F(WindowScriptFill, AWidgetAtTheLastLevelStandsWithoutTheChildItWouldAdd)
{
    Run("for i = 1, " + std::to_string(kMaxWindowDepth - 2) +
        " do GenericCreate({ typename = 'Window', name = 'w' .. i, x = 0, y = 0, w = 700, h = 500 }) end");
    ASSERT_EQ(mScript->GetCurrentWindow()->GetDepth(), kMaxWindowDepth - 2);
    for (const char* widget : {"typename = 'Button', graphics = { 'a', 'b', 'c', 'd' }, type = 2",
                               "typename = 'Slider', w = 100, h = 10, sliderimage = 'a'"}) {
        SCOPED_TRACE(widget);
        Run(std::string("made = GenericCreate({ name = 'widget', x = 1, y = 1, w = 50, h = 50, ") + widget +
            " }) PopWindow()");
        EXPECT_EQ(Global("made"), "true");
        TWindow* made = mScript->GetCurrentWindow()->FindChild("widget", 1);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetDepth(), kMaxWindowDepth - 1);
        EXPECT_TRUE(made->GetChildren().empty());
        mManager->Invalidate();
        Idle();
        Send(kEventMouseMove, 5, 5);
        Send(kEventMouseDown, 5, 5);
        Send(kEventMouseUp, 5, 5);
        Send(kEventMouseMove, 300, 300);
        made->GetParent()->RemoveChild(made);
        mManager->DeleteWindowLater(made);
        Idle();
    }
    Run("ClearModalChildren()");
    Idle();
}

TEST_F(WindowScriptFill, FillRectPaintsAtOnceClippedToTheRoot)
{
    TRenderer* renderer = GetRenderer();
    if (!renderer || !renderer->IsDisplayReady())
        GTEST_SKIP() << "no video driver";
    Run("FillRect({ -5, -5, 10.9, 10 }, { 1, 0, 0, 1 }) FillRect({ 795, 595, 900, 900 }, FColor(0, 0, 1))");
    const std::vector<uint32_t> back = os::ReadSurfacePixels(*renderer->GetContext().GetBackBuffer());
    ASSERT_EQ(back.size(), 800u * 600u);
    auto at = [&](int x, int y) { return back[size_t(y) * 800 + size_t(x)] & 0xFFFFFFu; };
    EXPECT_EQ(at(0, 0), 0xFF0000u);
    EXPECT_EQ(at(9, 9), 0xFF0000u);
    EXPECT_EQ(at(10, 5), 0u); // truncated to 10
    EXPECT_EQ(at(5, 10), 0u);
    EXPECT_EQ(at(799, 599), 0x0000FFu);
    EXPECT_EQ(at(794, 599), 0u);
}

} // namespace
