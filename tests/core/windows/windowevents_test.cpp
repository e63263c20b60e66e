// Events through the tree (the fall-through to windows lying underneath,
// the modal boundary, focus on a press, the hot-key latch) and messages up
// the tree (the chain to the modal window, its focus child and the script).

#include "core/script/luabinding.h"
#include "core/script/messageapi.h"
#include "core/windows/windowmessages.h"
#include "windowtestsupport.h"

namespace {

using hmtest::TFakeWindowScript;
using hmtest::TLines;
using hmtest::TProbe;
using hmtest::WindowTest;

class Events : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        mScript = new TFakeWindowScript(&log);
        mManager->BindScript(mScript);
        mDialog = Push("dialog");
        // back (20,20)-(420,420) holding deep (10,10)-(110,110); front over
        // both at (0,0)-(200,200).
        mBack = Add(mDialog, "back", TRect(20, 20, 420, 420));
        mDeep = Add(mBack, "deep", TRect(10, 10, 110, 110));
        mFront = Add(mDialog, "front", TRect(0, 0, 200, 200));
        Take();
    }

    TFakeWindowScript* mScript = nullptr;
    TModalWindow* mDialog = nullptr;
    TProbe* mBack = nullptr;
    TProbe* mDeep = nullptr;
    TProbe* mFront = nullptr;
};

TEST_F(Events, UnhandledInputFallsThroughToWindowsUnderneathThenRises)
{
    Send(kEventMouseDown, 50, 60);
    EXPECT_EQ(Take(), (TLines{"front: down 50,60", "deep: down 20,30", "back: down 30,40"}));
    // Handled underneath: the walk ends there.
    mDeep->handles.insert(kEventMouseDown);
    Send(kEventMouseDown, 50, 60);
    EXPECT_EQ(Take(), (TLines{"front: down 50,60", "deep: down 20,30"}));
    // Outside the front window the deepest window takes it first.
    Send(kEventMouseMove, 300, 300);
    EXPECT_EQ(Take(), (TLines{"back: move 280,280"}));
}

TEST_F(Events, PressesAndKeysLeftOverAtTheModalWindowBecomeAnyKeyMessages)
{
    Send(kEventMouseUp, 300, 300);
    Send(kEventKeyDown, 0, 0, 'A', kModShift);
    Send(kEventMouseDown, 300, 300); // posts nothing
    EXPECT_EQ(Take(), (TLines{"back: up 280,280", "script: message 4 mouse:up", "script: message 4 raw:A",
                              "back: down 280,280"}));
    // With the overlays taking the mouse the window manager reports the
    // release, and keys report nothing.
    SetSetting("overlaymouse", "1");
    Send(kEventMouseUp, 300, 300);
    Send(kEventKeyDown, 0, 0, 'Q');
    EXPECT_EQ(Take(), (TLines{"back: up 280,280", "script: message 4 mouse:up"}));
}

TEST_F(Events, KeysLeftOverAtTheFocusWindowFallThroughAtTheOrigin)
{
    mManager->SetFocusWindow(mDeep);
    Take();
    Send(kEventKeyDown, 0, 0, 'K');
    // deep has no sibling behind it: back takes it, then the dialog, whose
    // notice starts from the focus window.
    EXPECT_EQ(Take(), (TLines{"deep: keydown 75 0", "back: keydown 75 0", "deep: message 4 raw:K",
                              "back: message 4 raw:K", "script: message 4 raw:K"}));
    mManager->SetFocusWindow(mFront);
    Take();
    Send(kEventKeyUp, 0, 0, 'K');
    // Behind front at (0,0) of the dialog: back does not reach the origin.
    EXPECT_EQ(Take(), (TLines{"front: keyup 75"}));
}

TEST_F(Events, ALeftPressGivesTheFocusToTheModalWindowsFocusChild)
{
    TProbe* field = Add(mDialog, "field", TRect(500, 500, 600, 520));
    mDialog->SetFocusChild(field);
    mManager->SetFocusWindow(mFront);
    Take();
    Send(kEventMouseDown, 300, 300);
    EXPECT_EQ(Take(), (TLines{"back: down 280,280", "field: focus from dialog"}));
    EXPECT_EQ(mManager->GetFocusWindow(), field);
}

TEST_F(Events, CharactersReachTheFocusWindowUnlessAHotKeyTookTheirKey)
{
    mManager->SetFocusWindow(mFront);
    mFront->handles = {kEventChar};
    Send(kEventChar, 0, 0, 'x');
    Send(kEventUnicodeChar, 0, 0, 0xE9);
    Send(kEventUnicodeChar, 0, 0, 'y');
    mManager->SetHotKeyLatch();
    Send(kEventChar, 0, 0, 'z');
    Send(kEventChar, 0, 0, 'w');
    EXPECT_EQ(Take(), (TLines{"front: focus from dialog", "front: char 120", "front: text \xC3\xA9",
                              "front: text y", "front: char 121", "front: char 119"}));
}

TEST_F(Events, MessagesRiseToTheModalWindowThenItsFocusChildThenTheScript)
{
    TProbe* field = Add(mDialog, "field", TRect());
    mDialog->SetFocusChild(field);
    Take();
    mDeep->SendMessage(new TMessage(kGeneric, "hello", nullptr));
    EXPECT_EQ(Take(), (TLines{"deep: message 0 hello", "back: message 0 hello", "field: message 0 hello",
                              "script: message 0 hello"}));
    mBack->consumes.insert(kGeneric);
    mDeep->SendMessage(new TMessage(kGeneric, "stop", nullptr));
    EXPECT_EQ(Take(), (TLines{"deep: message 0 stop", "back: message 0 stop"}));
    // Outside any modal window nobody else hears it.
    TProbe loose("loose", TRect(), &log);
    loose.SendMessage(new TMessage(kGeneric, "lost", nullptr));
    EXPECT_EQ(Take(), (TLines{"loose: message 0 lost"}));
}

TEST_F(Events, TheFocusChildReadsTheScriptsOwnMessage)
{
    TProbe* field = Add(mDialog, "field", TRect());
    mDialog->SetFocusChild(field);
    lua_State* L = mScript->GetState();
    InstallMessageMetatable(L);
    PushLuaMessage(L, new TMessage(kUserMessageBase, "boxed", mDeep));
    auto* wrapper = new TLuaMessageWrapper(L);
    EXPECT_EQ(wrapper->GetTarget(), mDeep);
    Take();
    wrapper->GetTarget()->SendMessage(wrapper);
    EXPECT_EQ(Take(), (TLines{"deep: message 1000 boxed (wrapped)", "back: message 1000 boxed (wrapped)",
                              "field: message 1000 boxed", "script: message 1000 boxed"}));
}

TEST_F(Events, AScriptsMessageOutlivingItsTargetGoesToTheFocusWindow)
{
    lua_State* L = mScript->GetState();
    InstallMessageMetatable(L);
    // The script keeps a message for deep...
    PushLuaMessage(L, new TMessage(kGeneric, "late", mDeep));
    SetLuaGlobal(L, "kept");
    // ... deep goes ...
    mBack->RemoveChild(mDeep);
    mManager->DeleteWindowLater(mDeep);
    Send(kEventActivate);
    // ... and the script posts its message again.
    lua_pushstring(L, "kept");
    lua_gettable(L, LUA_GLOBALSINDEX);
    auto* again = new TLuaMessageWrapper(L);
    EXPECT_EQ(again->GetTarget(), nullptr);
    Take();
    mManager->PostMessage(again);
    mManager->ProcessMessages();
    EXPECT_EQ(Take(), (TLines{"script: message 0 late"}));
}

} // namespace
