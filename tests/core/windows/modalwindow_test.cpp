// Modal windows: the stack pushed and popped by id string and by name with
// clocks pausing and resuming, closing notices, close messages, hot keys,
// and Enter and Escape with default and cancel buttons.

#include "core/windows/windowmessages.h"
#include "tests/support/costratio.h"
#include "windowtestsupport.h"

#include <algorithm>

namespace {

using hmtest::TFakeButton;
using hmtest::TFakeWindowScript;
using hmtest::TLines;
using hmtest::TProbe;
using hmtest::WindowTest;

class Modal : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        mScript = new TFakeWindowScript(&log);
        mManager->BindScript(mScript);
    }
    // An idle event: flushes deletions, runs the top's tasks, delivers.
    void Idle() { Send(kEventRedraw); }

    TFakeWindowScript* mScript = nullptr;
};

TEST_F(Modal, PushingPausesTheWindowBelowAndPoppingResumesIt)
{
    TModalWindow* first = Push("first");
    EXPECT_EQ(first->GetParent(), mRoot);
    EXPECT_EQ(first->GetRect(), TRect(0, 0, 800, 600));
    EXPECT_FALSE(first->GetClock().IsPaused());
    EXPECT_EQ(mManager->GetFocusWindow(), first);
    EXPECT_EQ(mScript->Current(), first);
    TModalWindow* second = Push("second");
    EXPECT_EQ(second->GetParent(), first);
    EXPECT_TRUE(first->GetClock().IsPaused());
    EXPECT_TRUE(mRoot->GetClock().IsPaused());
    // Popped by plain PopModal, the window below runs again too.
    mManager->PopModal();
    EXPECT_EQ(mManager->GetTopModal(), first);
    EXPECT_FALSE(first->GetClock().IsPaused());
    EXPECT_EQ(mManager->GetFocusWindow(), first);
    EXPECT_EQ(mScript->Current(), first);
    EXPECT_TRUE(first->GetChildren().empty());
}

TEST_F(Modal, PopByNameOrIdStringTakesEveryWindowAbove)
{
    TModalWindow* a = Push("a");
    Push("b");
    TModalWindow* c = Push("c");
    Add(c, "inC", TRect());
    const TString idOfA = a->GetIdString();
    // An unknown name pops nothing.
    mManager->PopModalByName("nobody");
    EXPECT_EQ(mManager->GetTopModal(), c);
    mManager->PopModalByName("b");
    EXPECT_EQ(mManager->GetTopModal(), a);
    EXPECT_FALSE(a->GetClock().IsPaused());
    EXPECT_EQ(Take(), (TLines{"inC: popped"}));
    Push("d");
    mManager->PopModalByName(idOfA);
    EXPECT_EQ(mManager->GetTopModal(), mRoot);
    EXPECT_FALSE(mRoot->GetClock().IsPaused());
}

TEST_F(Modal, ClosingNoticesCarryTheIdStringOnceTheWindowIsGone)
{
    TModalWindow* dialog = Push("dialog");
    const TString id = dialog->GetIdString();
    mManager->PopModal();
    Take();
    Idle(); // deletes the window, whose notice is then delivered
    EXPECT_EQ(Take(), (TLines{std::string("script: message 6 ") + id.CStr()}));
    // Two windows of one name have two id strings.
    TModalWindow* one = Push("same");
    TModalWindow* two = Push("same");
    EXPECT_NE(one->GetIdString(), two->GetIdString());
}

TEST_F(Modal, ACloseMessageNamingALowerWindowPopsTheTopOnesToo)
{
    TModalWindow* lower = Push("lower");
    TModalWindow* upper = Push("upper");
    TProbe* inUpper = Add(upper, "inUpper", TRect(0, 0, 10, 10));
    mManager->SetFocusWindow(inUpper);
    mManager->PostMessage(new TMessage(kCloseWindow, lower->GetIdString(), nullptr));
    Take();
    mManager->ProcessMessages();
    EXPECT_EQ(Take(),
              (TLines{"inUpper: message 1 " + std::string(lower->GetIdString().CStr()), "inUpper: popped"}));
    EXPECT_EQ(mManager->GetTopModal(), mRoot);
    // An empty close message is taken and closes nothing.
    TModalWindow* again = Push("again");
    again->SendMessage(new TMessage(kCloseWindow, "", nullptr));
    EXPECT_EQ(mManager->GetTopModal(), again);
    EXPECT_TRUE(Take().empty());
}

TEST_F(Modal, AnimationsOfACoveredWindowWaitUntilItIsUncovered)
{
    TModalWindow* lower = Push("lower");
    TProbe* spinner = Add(lower, "spinner", TRect());
    spinner->StartAnimation(100, true, true, false);
    mClock.Advance(100);
    Idle();
    EXPECT_EQ(Take(), (TLines{"spinner: animate"}));
    TModalWindow* upper = Push("upper");
    for (int i = 0; i < 5; ++i) {
        mClock.Advance(100);
        Idle();
    }
    EXPECT_TRUE(Take().empty());
    // Its clock stood still: one step once uncovered, not a burst.
    const std::string closed = std::string("script: message 6 ") + upper->GetIdString().CStr();
    mManager->PopModalByName(upper->GetName());
    EXPECT_FALSE(lower->GetClock().IsPaused());
    Idle();
    EXPECT_EQ(Take(), (TLines{closed}));
    mClock.Advance(100);
    Idle();
    EXPECT_EQ(Take(), (TLines{"spinner: animate"}));
}

TEST(HotKeys, KeyTextsAreNormalised)
{
    const struct {
        const char* text;
        const char* normal;
    } cases[] = {
        {"Control-Alt-q", "ctrl-alt-Q"},
        {"alt-ctrl-Q", "ctrl-alt-Q"},
        {"ctrl-s", "ctrl-S"},
        {"alt-shift-x", "shift-alt-X"},
        {"@x", "@X"},
        {"@", "@"},
        {"s", "S"},
        {"F", "F"},
        {"", ""},
        {"@ctrl-k", "@K"},
        {"control-1", "ctrl-1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormaliseHotKey(c.text), TString(c.normal)) << c.text;
}

TEST_F(Modal, HotKeysActivateTheirButtonAndSwallowTheCharacter)
{
    TModalWindow* dialog = Push("dialog");
    auto* save = new TFakeButton("save", &log, false, false);
    auto* skip = new TFakeButton("skip", &log, false, false);
    save->MoveTo(100, 100);
    skip->MoveTo(200, 100);
    dialog->AddChild(save, false);
    dialog->AddChild(skip, false);
    mManager->SetFocusWindow(Add(dialog, "field", TRect(0, 0, 10, 10)));
    dialog->RegisterHotKey("ctrl-s", "save");
    dialog->RegisterHotKey("@k", "skip");
    Take();
    struct {
        const char* what;
        int key;
        int modifiers;
        TLines seen;
    } cases[] = {
        {"ctrl-s", 'S', kModControl, {"field: keydown 83 2", "save: activate"}},
        {"plain s",
         'S',
         0,
         {"field: keydown 83 0", "field: message 4 raw:S", "script: message 4 raw:S", "field: char 115"}},
        {"ctrl-shift-s",
         'S',
         kModControl | kModShift,
         {"field: keydown 83 3", "field: message 4 raw:S", "script: message 4 raw:S", "field: char 115"}},
        {"k", 'K', 0, {"field: keydown 75 0", "skip: activate"}},
        {"alt-k", 'K', kModAlt, {"field: keydown 75 4", "skip: activate"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Send(kEventKeyDown, 0, 0, c.key, c.modifiers);
        // The character the same press makes.
        Send(kEventChar, 0, 0, c.key + 32);
        EXPECT_EQ(Take(), c.seen);
    }
    // An empty button name removes the key.
    dialog->RegisterHotKey("@K", "");
    Send(kEventKeyDown, 0, 0, 'K');
    EXPECT_EQ(Take(), (TLines{"field: keydown 75 0", "field: message 4 raw:K", "script: message 4 raw:K"}));
    // A key naming no button is still taken, and logged.
    dialog->RegisterHotKey("x", "nobody");
    Send(kEventKeyDown, 0, 0, 'X');
    EXPECT_EQ(Take(), (TLines{"field: keydown 88 0"}));
    EXPECT_NE(LogText().find("ERROR: Hot key button not found. Button:'nobody'"), std::string::npos);
}

TEST_F(Modal, AHotKeyPressThatMakesNoCharacterSwallowsNoLaterOne)
{
    TModalWindow* dialog = Push("dialog");
    dialog->AddChild(new TFakeButton("save", &log, false, false), false);
    mManager->SetFocusWindow(Add(dialog, "field", TRect(0, 0, 10, 10)));
    dialog->RegisterHotKey("ctrl-alt-s", "save");
    // A Ctrl+Alt chord makes no character; the next key's must still come
    // through, whether the chord was released first or is still held.
    for (const bool released : {true, false}) {
        SCOPED_TRACE(released ? "released" : "held");
        Send(kEventKeyDown, 0, 0, 'S', kModControl | kModAlt);
        if (released)
            Send(kEventKeyUp, 0, 0, 'S', kModControl | kModAlt);
        const TLines chord = Take();
        EXPECT_NE(std::find(chord.begin(), chord.end(), "save: activate"), chord.end());
        Send(kEventKeyDown, 0, 0, 'A');
        Send(kEventChar, 0, 0, 'a');
        const TLines seen = Take();
        EXPECT_NE(std::find(seen.begin(), seen.end(), "field: char 97"), seen.end());
    }
}

TEST_F(Modal, EnterAndEscapeClickTheShownDefaultAndCancelButtons)
{
    TModalWindow* dialog = Push("dialog");
    TProbe* panel = Add(dialog, "panel", TRect(0, 0, 100, 100));
    auto* ok = new TFakeButton("ok", &log, true, false);
    auto* cancel = new TFakeButton("cancel", &log, false, true);
    ok->MoveTo(20, 20);
    cancel->MoveTo(200, 200);
    panel->AddChild(ok, false);
    dialog->AddChild(cancel, false);
    TProbe* field = Add(dialog, "field", TRect());
    mManager->SetFocusWindow(field);
    Take();
    Send(kEventChar, 0, 0, 13);
    // The panel behind the field hears the key first.
    EXPECT_EQ(Take(), (TLines{"field: char 13", "panel: char 13", "ok: click", "field: message 2 ",
                              "script: message 2 "}));
    Send(kEventChar, 0, 0, 27);
    EXPECT_EQ(Take(), (TLines{"field: char 27", "panel: char 27", "cancel: click", "field: message 2 ",
                              "script: message 2 "}));
    // A click that took its button out of the tree ends it there.
    ok->detachOnClick = true;
    Send(kEventChar, 0, 0, 13);
    EXPECT_EQ(Take(), (TLines{"field: char 13", "panel: char 13", "ok: click"}));
    // A hidden default button (here through its parent) is not clicked.
    panel->SetFlags(0);
    Send(kEventChar, 0, 0, 13);
    EXPECT_EQ(Take(), (TLines{"field: char 13", "field: message 2 ", "script: message 2 "}));
    // Other characters are not the modal window's.
    panel->SetFlags(kWindowVisible);
    Send(kEventChar, 0, 0, 'a');
    EXPECT_EQ(Take(), (TLines{"field: char 97", "panel: char 97"}));
}

TEST_F(Modal, FocusChildTakesTheFocusWhenTheModalWindowHasIt)
{
    TModalWindow* dialog = Push("dialog");
    TProbe* field = Add(dialog, "field", TRect());
    dialog->SetFocusChild(field);
    EXPECT_EQ(mManager->GetFocusWindow(), field);
    mManager->SetFocusWindow(dialog);
    EXPECT_EQ(mManager->GetFocusWindow(), field);
    // Not the focus window: only stored; popping back to it gives it.
    TModalWindow* upper = Push("upper");
    TProbe* other = Add(upper, "other", TRect());
    dialog->SetFocusChild(other);
    EXPECT_EQ(mManager->GetFocusWindow(), upper);
    // A null focus child of the focus window leaves no focus window.
    upper->SetFocusChild(nullptr);
    EXPECT_EQ(mManager->GetFocusWindow(), nullptr);
    dialog->SetFocusChild(field);
    mManager->PopModal();
    EXPECT_EQ(mManager->GetFocusWindow(), field);
}

TEST_F(Modal, StackedWindowsDeletedWithTheirParentLeaveTheStackWhole)
{
    // Deleted as a parent's children, not popped: each modal window leaves
    // the stack while it still is one, and the windows inside it tell a
    // manager that no longer counts it among the modal windows.
    TModalWindow* lower = Push("lower");
    Add(lower, "inLower", TRect());
    TModalWindow* upper = Push("upper");
    TProbe* field = Add(upper, "field", TRect());
    upper->SetFocusChild(field);
    Add(upper, "other", TRect());
    mRoot->DeleteChildren(); // deleted at the next event
    Idle();
    EXPECT_EQ(mManager->GetTopModal(), mRoot);
}

// A modal window the engine builds before it pushes it brings its own
// tree: the push is refused where the deepest window of that tree would
// lie past the bound, and leaves the stack, the focus, the clocks and the
// script's window as they were; the refused window goes with the next
// event, as every dropped window does.
TEST_F(Modal, ATreeBuiltBeforeItsPushIsRefusedWherePastTheBound)
{
    const struct {
        int stacked; // modal windows over the root before the push
        int height;  // levels under the pushed window
        bool pushed;
    } cases[] = {
        {0, kMaxWindowDepth - 2, true},  {0, kMaxWindowDepth - 1, false}, {3, kMaxWindowDepth - 5, true},
        {3, kMaxWindowDepth - 4, false}, {kMaxWindowDepth - 2, 0, true},  {kMaxWindowDepth - 1, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stacked << " stacked, " << c.height << " under");
        for (int i = 0; i < c.stacked; ++i)
            Push("m");
        auto* top = WindowCast<TModalWindow>(mManager->GetTopModal());
        ASSERT_NE(top, nullptr);
        auto* modal = new TModalWindow();
        TWindow* deepest = modal;
        for (int i = 0; i < c.height; ++i) {
            auto* next = new TWindow();
            deepest->AddChild(next, false);
            deepest = next;
        }
        const std::string id = modal->GetIdString().CStr();
        mManager->PushModal(modal);
        if (c.pushed) {
            EXPECT_EQ(mManager->GetTopModal(), modal);
            EXPECT_EQ(deepest->GetDepth(), kMaxWindowDepth - 1);
        } else {
            EXPECT_EQ(mManager->GetTopModal(), top);
            EXPECT_EQ(modal->GetParent(), nullptr);
            EXPECT_EQ(mManager->GetFocusWindow(), top);
            EXPECT_EQ(mScript->Current(), top);
            EXPECT_FALSE(top->GetClock().IsPaused());
            Take();
            Idle();
            const TLines lines = Take();
            EXPECT_NE(std::find(lines.begin(), lines.end(), "script: message 6 " + id), lines.end())
                << "the refused window's closing notice";
        }
        while (mManager->GetTopModal() != mRoot)
            mManager->PopModal();
        Idle();
        Take();
    }
    EXPECT_NE(LogText().find("windows nest no deeper than 4096 levels"), std::string::npos);
}

// Scripts stack modal windows as deep as windows nest: a push costs the
// same at any depth, and so does a pop, which hands the window it pops to
// the deferred deletion. So a stack sixteen times as deep takes about
// sixteen times as long to build, and to pop again. Each half is timed
// apart, so that either one growing with the depth of the stack shows
// plainly: a search of the windows waiting for deletion at each pop made
// the pops about 95 times as slow, not 16.
TEST_F(Modal, APushCostsTheSameAtAnyDepth)
{
    TModalWindow* first = nullptr;
    auto clear = [&] {
        while (mManager->GetTopModal() != mRoot)
            mManager->PopModal();
        Idle();
        Take();
    };
    auto build = [&](int depth) {
        first = Push("first");
        for (int i = 1; i < depth; ++i)
            Push("m");
    };
    // Untimed: a stack of `depth` for the pops.
    auto stacked = [&](int depth) {
        return [&, depth] {
            clear();
            build(depth);
        };
    };
    auto pop = [&] { mManager->PopModalWindow(first); };
    constexpr int kShallow = 250;
    constexpr int kDeep = 4000;
    static_assert(kDeep < kMaxWindowDepth);
    const hmtest::TCostRatio pushes =
        hmtest::MeasureCostRatio(5, {clear, [&] { build(kShallow); }}, {clear, [&] { build(kDeep); }});
    const hmtest::TCostRatio pops =
        hmtest::MeasureCostRatio(5, {stacked(kShallow), pop}, {stacked(kDeep), pop});
    for (const auto& [what, cost] : {std::pair{"pushes", pushes}, std::pair{"pops", pops}})
        EXPECT_LT(cost.Ratio(), 40.0) << what << ": " << kShallow << " in " << cost.mFirstSeconds << " s, "
                                      << kDeep << " in " << cost.mSecondSeconds << " s";
    clear();
    EXPECT_EQ(mManager->GetTopModal(), mRoot);
}

} // namespace
