// The window manager around the tree: hover capture, deferred deletion,
// the message queue's special messages, events with no modal window left,
// the root the display switch makes, the bound window script, and the
// frame throttle of a window in the background.

#include "core/platform/gamestate.h"
#include "core/windows/windowmessages.h"
#include "windowtestsupport.h"

namespace {

using hmtest::TFakeWindowScript;
using hmtest::TFrameCounter;
using hmtest::TLines;
using hmtest::TProbe;
using hmtest::WindowTest;

class Routing : public WindowTest {};

TEST_F(Routing, HoverWindowsTakeTheMouseWhateverLiesOnTop)
{
    TModalWindow* dialog = Push("dialog");
    TProbe* button = Add(dialog, "button", TRect(100, 100, 200, 150));
    Add(dialog, "cover", TRect(0, 0, 400, 400)); // on top of the button
    mManager->AddHover(button);
    mManager->AddHover(button); // once only
    Take();
    Send(kEventMouseDown, 120, 110);
    Send(kEventMouseUp, 130, 120);
    EXPECT_EQ(Take(), (TLines{"button: down 20,10", "button: up 30,20"}));
    // Moving off it: it leaves (and drops out of the list); the move
    // reaches no other window.
    Send(kEventMouseMove, 300, 300);
    EXPECT_EQ(Take(), (TLines{"button: leave"}));
    EXPECT_FALSE(mManager->IsHovering(button));
    // With the list empty the window under the pointer gets the events.
    Send(kEventMouseMove, 300, 300);
    EXPECT_EQ(Take(), (TLines{"cover: move 300,300"}));
    EXPECT_EQ(mManager->GetOutlineWindow(), dialog->FindChild("cover", 1));
}

TEST_F(Routing, ThePointerLeavingTheWindowReleasesEveryHoverWindow)
{
    TModalWindow* dialog = Push("dialog");
    TProbe* a = Add(dialog, "a", TRect(0, 0, 10, 10));
    TProbe* b = Add(dialog, "b", TRect(20, 0, 30, 10));
    mManager->AddHover(a);
    mManager->AddHover(b);
    Take();
    Send(kEventMouseLeave);
    // Each leaves the list during the walk; the walk goes on in place.
    EXPECT_EQ(Take(), (TLines{"a: leave", "b: leave"}));
    // Pushing a modal window also releases them.
    mManager->AddHover(a);
    Push("upper");
    EXPECT_EQ(Take(), (TLines{"a: leave"}));
}

TEST_F(Routing, MessagesForADeletedSubtreeGoToTheFocusWindow)
{
    TModalWindow* dialog = Push("dialog");
    TProbe* panel = Add(dialog, "panel", TRect());
    TProbe* child = Add(panel, "child", TRect());
    TProbe* field = Add(dialog, "field", TRect());
    mManager->SetFocusWindow(field);
    mManager->PostMessage(new TMessage(kGeneric, "for child", child));
    mManager->PostMessage(new TMessage(kGeneric, "for panel", panel));
    dialog->RemoveChild(panel);
    mManager->DeleteWindowLater(panel);
    mManager->DeleteWindowLater(panel); // queued once
    Take();
    mManager->ProcessMessages();
    EXPECT_EQ(Take(), (TLines{"field: message 0 for child", "field: message 0 for panel"}));
    // Still alive until the next event.
    EXPECT_EQ(panel->GetName(), TString("panel"));
    Send(kEventActivate);
    EXPECT_TRUE(Take().empty());
}

TEST_F(Routing, DeliveringQuitNowQuitsTheProgram)
{
    mManager->PostMessage(new TMessage(kQuitNow, "", nullptr));
    mManager->ProcessMessages();
    TEvent event;
    bool quit = false;
    for (int i = 0; i < 20 && !quit; ++i) {
        mPlatform->GetEvent(event);
        quit = event.type == kEventQuit;
    }
    EXPECT_TRUE(quit);
}

TEST_F(Routing, EventsFindNoWindowOnceTheStackIsEmpty)
{
    TProbe* inRoot = Add(mRoot, "inRoot", TRect(0, 0, 800, 600));
    mManager->PopModal();
    EXPECT_EQ(mManager->GetTopModal(), nullptr);
    Take();
    for (int type : {kEventMouseDown, kEventKeyDown, kEventRedraw, kEventPaint, kEventToggleFullscreen})
        Send(type, 10, 10, 'A');
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(mManager->GetRoot(), nullptr);
    (void)inRoot;
}

TEST_F(Routing, OtherEventsGoToTheTopModalWindowAndNobodyTakesThem)
{
    TModalWindow* dialog = Push("dialog");
    mManager->SetFocusWindow(Add(dialog, "field", TRect()));
    Take();
    Send(kEventToggleFullscreen, 0, 0, 1);
    Send(kEventActivate, 0, 0, 1);
    EXPECT_TRUE(Take().empty());
}

TEST_F(Routing, TheDisplaySwitchMakesTheRootOnceAndSizesItEveryTime)
{
    EXPECT_EQ(mRoot->GetName(), TString("_screen_"));
    EXPECT_EQ(mRoot->GetRect(), TRect(0, 0, 800, 600));
    EXPECT_EQ(mManager->GetTopModal(), mRoot);
    EXPECT_TRUE(mRoot->GetFlags() & kWindowOpaque);
    EXPECT_TRUE(mRoot->GetFlags() & kWindowCacheable);
    mPlatform->SetDisplay(1024, 768, false);
    EXPECT_EQ(mManager->GetRoot(), mRoot);
    EXPECT_EQ(mRoot->GetRect(), TRect(0, 0, 1024, 768));
}

TEST_F(Routing, TheBoundScriptActsOnTheTopAndGetsItsFunctions)
{
    TModalWindow* dialog = Push("dialog");
    auto* script = new TFakeWindowScript(&log);
    mManager->BindScript(script);
    EXPECT_EQ(mManager->GetScript(), script);
    EXPECT_EQ(script->Current(), dialog);
    // It runs with the platform's frame tasks, which own it now.
    EXPECT_TRUE(mPlatform->GetFrameTaskList()->Remove(script));
    mPlatform->AddFrameTask(script);

    script->DoLuaString("SetTopModalOnly(true); _SetState('level', 7); gLevel = GetState('level');"
                        "gMute = QueryMuteGame(); gJump = QueryJumpToMenu(); gRestart = QueryRestartMode()");
    EXPECT_EQ(TGameState::GetInstance()->GetState("level"), TString("7"));
    script->DoLuaString("return gLevel", -1, 1);
    EXPECT_EQ(script->PopString(), TString("7"));
    script->DoLuaString("return tostring(gMute) .. tostring(gJump) .. tostring(gRestart)", -1, 1);
    EXPECT_EQ(script->PopString(), TString("falsefalsefalse"));

    // Script files and texts run with a window as the current window.
    mManager->DoScriptString(dialog, "gRan = true");
    EXPECT_EQ(script->Current(), dialog);
    mManager->AddWindowType("Thing", TWindow::GetFactory());
    EXPECT_EQ(Take(), (TLines{"script: type Thing"}));

    // A close request wakes a script waiting for a message, with nothing.
    script->DoLuaString("return function() gWoke = coroutine.yield() == nil end");
    ASSERT_TRUE(script->IsSuspended());
    Send(kEventClose);
    EXPECT_FALSE(script->IsSuspended());
    script->DoLuaString("return tostring(gWoke)", -1, 1);
    EXPECT_EQ(script->PopString(), TString("true"));
}

TEST_F(Routing, InTheBackgroundFramesComeAtMostEveryTwoHundredMilliseconds)
{
    ASSERT_FALSE(mPlatform->IsForeground());
    int runs = 0;
    mPlatform->AddFrameTask(new TFrameCounter(runs));
    TModalWindow* dialog = Push("dialog");
    int dialogRuns = 0;
    dialog->AddTask(new TFrameCounter(dialogRuns));
    mManager->DrawFrame();
    const int first = mManager->GetFrameCount();
    struct {
        uint32_t advance;
        int frames;
    } steps[] = {{12, 0}, {150, 0}, {37, 0}, {1, 1}, {199, 1}, {1, 2}};
    for (const auto& step : steps) {
        mClock.Advance(step.advance);
        mManager->Invalidate();
        mManager->DrawFrame();
        EXPECT_EQ(mManager->GetFrameCount() - first, step.frames) << step.advance;
    }
    EXPECT_EQ(runs, mManager->GetFrameCount());
    EXPECT_EQ(dialogRuns, mManager->GetFrameCount());
}

} // namespace
