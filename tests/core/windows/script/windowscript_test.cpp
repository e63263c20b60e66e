// The window script's protocol: messages queued while the script runs and
// returned newest first, waking a waiting script with a message or a
// button's action, the wait's timeout on the fake clock, calls delivered
// into a waiting script as closures, a failed script that takes no more
// messages, windows made from descriptions, and the start-up that makes and
// binds the script.

#include "core/platform/filemap.h"
#include "core/script/lua/src/state.h"
#include "core/windows/script/moviehost.h"
#include "tests/core/script/hostilescripts.h"
#include "windowscripttestsupport.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

using hmtest::TCountedMessage;
using hmtest::WindowScriptTest;

// Delivers a counted message to the window script as the window manager
// does with one that no window consumed.
void TestDeliver(int type, TString text)
{
    GetWindowManager()->DeliverToScript(new TCountedMessage(type, text.CStr()));
}

// What scripts handed to Note, in order.
std::vector<std::string> gNotes;
void Note(TString text)
{
    gNotes.emplace_back(text.CStr());
}

constexpr TLuaFunctionEntry kTestFunctions[] = {
    {"TestDeliver", &PushBound<&TestDeliver>},
    {"Note", &PushBound<&Note>},
};

// Script text leaving `count` unreachable values whose finalizers count
// themselves in gFinalized and then fail with `message`.
std::string FailingGarbage(int count, const char* message)
{
    return "gFinalized = gFinalized or 0 for i = 1, " + std::to_string(count) +
           " do getmetatable(newproxy(true)).__gc = function() gFinalized = gFinalized + 1 error('" +
           message + "') end end ";
}

// The next allocation check of L's state collects: the garbage a script
// left reaches the threshold inside whatever runs next.
void CollectionFallsDue(lua_State* L)
{
    lua::G(L)->GCthreshold = 0;
}

// The main script's loop: the name of each message it takes ("none" for a
// wait that took none) and what the command run with it answered.
constexpr const char* kRecordingLoop = R"(
return function()
  while true do
    local m = WaitForMessage()
    gLast = m and m.name or "none"
    gAnswer = tostring(gYieldResult)
  end
end)";

class WindowScript : public WindowScriptTest {
protected:
    void SetUp() override
    {
        WindowScriptTest::SetUp();
        RegisterLuaFunctions(L, kTestFunctions);
    }
    // Registers script text under a file name for the test's duration.
    void AddFile(const char* name, const char* text) { RegisterMemoryFile(name, text, std::strlen(text)); }
    // How a command reaches the waiting main script: with a button's
    // message ("pressed"), or as a file the engine runs; a command that
    // waits is handed one message ("inner") before it goes on. False when
    // such a command did not wait.
    enum class TCommand { kButton, kFile, kButtonWaiting, kButtonYielding };
    bool HandCommand(TCommand command, const char* function, const char* file)
    {
        if (command == TCommand::kFile)
            EXPECT_TRUE(mManager->RunWindowScript(mRoot, file));
        else
            EXPECT_TRUE(mScript->DeliverToScript(new TCountedMessage(1001, "pressed"), Function(function)));
        if (command != TCommand::kButtonWaiting && command != TCommand::kButtonYielding)
            return true;
        if (!Waiting())
            return false;
        TestDeliver(1002, "inner");
        return true;
    }
    int CountLogged(const std::string& text) const
    {
        const std::string log = LogText();
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    }
};

TEST_F(WindowScript, StartUpMakesTheScriptBindsItAndActsOnTheRoot)
{
    EXPECT_EQ(mScript->GetCurrentWindow(), mRoot);
    EXPECT_EQ(mScript->GetWaitState(), TWindowScript::kStateReady);
    // The prelude ran, the engine's path replaced its own, and the API, the
    // "Window" type and the manager's function are there.
    EXPECT_EQ(Global("kSliderPageDown"), "12");
    EXPECT_EQ(Global("kUserMessageBase"), "1000");
    EXPECT_NE(Global("LUA_PATH"), "?;../?;../../?");
    for (const char* name : {"DoModal", "HandleGetMessage", "GenericCreate", "Window", "SetTopModalOnly",
                             "GetTimer", "GetConfig", "IsEnabled", "StringToClipboard", "GetState"})
        EXPECT_EQ(Global(name), "<function>") << name;
}

TEST_F(WindowScript, MessagesDeliveredWhileTheScriptRunsComeBackNewestFirst)
{
    Run(R"(
TestDeliver(1001, "before")
return function()
  TestDeliver(1002, "first")
  TestDeliver(1003, "second")
  local a, b, c = WaitForMessage(), WaitForMessage(), WaitForMessage()
  order = a.name .. "," .. b.name .. "," .. c.name
  fields = a.type .. "," .. tostring(a.other) .. "," .. tostring(c.type)
  local d = WaitForMessage()
  last = d.name
end)");
    EXPECT_EQ(Global("order"), "second,first,before");
    EXPECT_EQ(Global("fields"), "1003,nil,1001");
    // The queue is empty now: the script waits for the next one.
    ASSERT_TRUE(Waiting());
    EXPECT_EQ(Global("last"), "<nil>");
    TestDeliver(1004, "woken");
    EXPECT_EQ(Global("last"), "woken");
    EXPECT_FALSE(mScript->IsSuspended());
    // Every message belonged to the script, whose collector frees them
    // (the last one taken from the queue stays in "message" until then).
    EXPECT_EQ(Global("message"), "<userdata>");
    Run("message = nil collectgarbage()");
    EXPECT_EQ(hmtest::gCountedMessages, 0);
}

TEST_F(WindowScript, AButtonActionWakesAWaitingScriptWithACommandOnlyMessage)
{
    Run(R"(
function Action() ran = "yes" return "done" end
return function()
  local m = WaitForMessage()
  got = m.type .. ":" .. m.name .. ":" .. tostring(gYieldResult) .. ":" .. tostring(ran)
end)");
    ASSERT_TRUE(Waiting());
    EXPECT_TRUE(mScript->DeliverToScript(nullptr, Function("Action")));
    EXPECT_EQ(Global("got"), "8::done:yes");
}

TEST_F(WindowScript, AWaitTimesOutOnTheFakeClockOrWaitsForAMessage)
{
    Run(R"(
return function()
  local m, f = HandleGetMessage(1000)
  timedOut = tostring(m == nil and f == nil)
  m = HandleGetMessage()
  got = m.name
end)");
    ASSERT_TRUE(Waiting());
    Due(999);
    EXPECT_EQ(Global("timedOut"), "<nil>");
    Due(1);
    EXPECT_EQ(Global("timedOut"), "true");
    // Without a timeout only a message ends the wait.
    Due(100000);
    ASSERT_TRUE(Waiting());
    TestDeliver(1001, "late");
    EXPECT_EQ(Global("got"), "late");
}

TEST_F(WindowScript, AScriptRunWhileTheMainScriptWaitsRunsInsideItAndMayWait)
{
    AddFile("scripts/inner.lua", R"(
SetWindowName("named by inner")
innerWaited = WaitForMessage().name
)");
    Run("return function() while true do outer = WaitForMessage() end end");
    ASSERT_TRUE(Waiting());
    TModalWindow* dialog = Push("dialog");
    EXPECT_TRUE(mManager->RunWindowScript(dialog, "scripts/inner.lua"));
    // The file ran as a closure in the main script: it named the window it
    // was run for, and now waits inside the main script's wait.
    EXPECT_EQ(std::string(dialog->GetName().CStr()), "named by inner");
    ASSERT_TRUE(Waiting());
    EXPECT_EQ(Global("outer"), "<nil>");
    TestDeliver(1001, "for inner");
    EXPECT_EQ(Global("innerWaited"), "for inner");
    EXPECT_EQ(Global("outer"), "<nil>");
    ASSERT_TRUE(Waiting());
    TestDeliver(1002, "for outer");
    Run("outerName = outer.name");
    EXPECT_EQ(Global("outerName"), "for outer");
}

// A file run while the script waits that breaks the script's loop: the
// file ran once, as a closure, and the coroutine ended after it.
TEST_F(WindowScript, AFailedScriptRunsAClosureOnceAndThenDropsItsMessages)
{
    AddFile("scripts/broken.lua", "runs = (runs or 0) + 1 WaitForMessage = nil");
    Run("gWait = WaitForMessage return function() while true do WaitForMessage() end end");
    ASSERT_TRUE(Waiting());
    EXPECT_TRUE(mManager->RunWindowScript(mRoot, "scripts/broken.lua"));
    EXPECT_EQ(Global("runs"), "1");
    EXPECT_EQ(mScript->GetWaitState(), TWindowScript::kStateFailed);
    EXPECT_TRUE(mScript->HasFailed());
    Run("WaitForMessage = gWait");
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(mScript->DeliverToScript(new TCountedMessage(1001, "lost"), Function("print")));
    EXPECT_EQ(hmtest::gCountedMessages, 0);
    Run("queued = table.getn(gMessageQueue) + table.getn(gCommandQueue)");
    EXPECT_EQ(Global("queued"), "0");
    const std::string log = LogText();
    const std::string line = "the window script has failed; its messages are dropped";
    const size_t first = log.find(line);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(line, first + 1), std::string::npos) << "logged once";
    // A new main script takes messages again.
    Run("return function() seen = WaitForMessage().name end");
    TestDeliver(1003, "again");
    EXPECT_EQ(Global("seen"), "again");
}

// A command that fails, a button's or a file's the engine runs while the
// script waits, at once or after it waited itself, ends alone: its error is
// reported as every script error is, whatever _ALERT does, the wait
// answers nil for it, and the script goes on taking messages. A command
// that waits and answers still hands its answer to the wait.
TEST_F(WindowScript, AFailingCommandIsReportedAndTheWaitGoesOn)
{
    AddFile("scripts/broken.lua", "error('the file failed', 0)");
    Run(R"(
function FailAtOnce() error('failed at once', 0) end
function FailAfterAWait() WaitForMessage() error('failed after a wait', 0) end
function AnswerAfterAWait() return 'answered ' .. WaitForMessage().name end
)" + std::string(kRecordingLoop));
    const struct {
        const char* name;
        TCommand command;
        const char* function;
        const char* error;
        const char* last;
        const char* answer;
    } cases[] = {
        {"a button's command", TCommand::kButton, "FailAtOnce", "failed at once", "pressed", "nil"},
        {"a file run as a closure", TCommand::kFile, "", "the file failed", "none", "nil"},
        {"a command that waits first", TCommand::kButtonWaiting, "FailAfterAWait", "failed after a wait",
         "pressed", "nil"},
        {"a command that waits and answers", TCommand::kButtonWaiting, "AnswerAfterAWait", nullptr, "pressed",
         "answered inner"},
    };
    std::vector<const char*> alerts = {"_ALERT = gEngineAlert"};
    for (const hmtest::THostileAlert& alert : hmtest::kHostileAlerts)
        alerts.push_back(alert.text);
    Run("gEngineAlert = _ALERT");
    for (const char* alert : alerts) {
        Run(alert);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(alert) + ": " + c.name);
            ASSERT_TRUE(Waiting());
            const int reported = c.error ? CountLogged(c.error) : 0;
            // An answer left from before, set without running script code.
            lua_pushstring(L, "gYieldResult");
            lua_pushstring(L, "stale");
            lua_rawset(L, LUA_GLOBALSINDEX);
            ASSERT_TRUE(HandCommand(c.command, c.function, "scripts/broken.lua")) << "the command waits";
            if (c.error) {
                EXPECT_EQ(CountLogged(c.error), reported + 1);
            }
            EXPECT_EQ(Global("gLast"), c.last);
            EXPECT_EQ(Global("gAnswer"), c.answer);
            EXPECT_FALSE(mScript->HasFailed());
            ASSERT_TRUE(Waiting());
            TestDeliver(1003, "next");
            EXPECT_EQ(Global("gLast"), "next");
        }
    }
}

// A command or a file that answers more values than a resume carries, at
// once or after it waited, or yields them: its answer is its first value,
// none of the others stands on the script's stack, and the wait goes on.
TEST_F(WindowScript, ACommandGivingThousandsOfValuesLeavesTheWaitGoingOn)
{
    AddFile("scripts/many.lua", "return 'first', unpack(gMany)");
    Run(R"(
gMany = {}
for i = 1, 2047 do gMany[i] = i end
function ManyAtOnce() return 'first', unpack(gMany) end
function ManyAfterAWait() WaitForMessage() return 'first', unpack(gMany) end
function YieldManyAfterAWait() WaitForMessage(10) coroutine.yield('first', unpack(gMany)) return 'after' end
)" + std::string(kRecordingLoop));
    const struct {
        const char* name;
        TCommand command;
        const char* function;
        const char* last;
        const char* answer;
    } cases[] = {
        {"a button's command answering them", TCommand::kButton, "ManyAtOnce", "pressed", "first"},
        {"a command answering them after a wait", TCommand::kButtonWaiting, "ManyAfterAWait", "pressed", "first"},
        {"a command yielding them after a wait", TCommand::kButtonYielding, "YieldManyAfterAWait", "pressed",
         "after"},
        {"a file run as a closure answering them", TCommand::kFile, "", "none", "first"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Waiting());
        ASSERT_TRUE(HandCommand(c.command, c.function, "scripts/many.lua")) << "the command waits";
        if (c.command == TCommand::kButtonYielding) {
            // The yield goes on to the engine; the next pass takes it up.
            EXPECT_FALSE(Waiting());
            Due(10);
        }
        EXPECT_FALSE(mScript->HasFailed());
        EXPECT_EQ(Global("gLast"), c.last);
        EXPECT_EQ(Global("gAnswer"), c.answer);
        EXPECT_LT(lua_gettop(L), 10);
        ASSERT_TRUE(Waiting());
        TestDeliver(1003, "next");
        EXPECT_EQ(Global("gLast"), "next");
    }
}

// A file the engine runs while the script stands anywhere but in the
// prelude's own wait (a plain yield, a wait through "HandleGetMessage", a
// yield after a coroutine of its own waited, or ran a queued command that
// waits) runs at once, beside it, and is not handed to that yield as its
// answer: the script stays where it stood.
TEST_F(WindowScript, ACallMadeWhileTheScriptYieldsElsewhereRunsAtOnce)
{
    AddFile("scripts/note.lua", "gRuns = gRuns + 1");
    const struct {
        const char* name;
        const char* stand;
    } cases[] = {
        {"a plain yield", "HandleGetMessage(0) while not gStop do gAnswers = gAnswers .. tostring((Yield())) end"},
        {"HandleGetMessage",
         "while not gStop do local m, f = HandleGetMessage(0) gAnswers = gAnswers .. tostring(f) end"},
        {"a coroutine of its own waiting",
         "local co = coroutine.create(function() WaitForMessage() end) coroutine.resume(co) "
         "HandleGetMessage(0) while not gStop do gAnswers = gAnswers .. tostring((Yield())) end"},
        {"a coroutine of its own running a command that waits",
         "local co = coroutine.create(function() WaitForMessage() end) "
         "table.insert(gCommandQueue, function() WaitForMessage() end) "
         "coroutine.resume(co) coroutine.resume(co) "
         "while not gStop do gAnswers = gAnswers .. tostring((Yield())) end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Run(std::string("gRuns, gAnswers, gStop = 0, '', false return function() ") + c.stand + " end");
        Due(0);
        ASSERT_TRUE(mScript->IsSuspended());
        EXPECT_TRUE(mManager->RunWindowScript(mRoot, "scripts/note.lua"));
        EXPECT_EQ(Global("gRuns"), "1");
        Due(0);
        EXPECT_TRUE(mScript->IsSuspended()) << "it stands where it stood";
        EXPECT_EQ(Global("gAnswers").find("function"), std::string::npos) << Global("gAnswers");
        lua_pushstring(L, "gStop");
        lua_pushboolean(L, 1);
        lua_rawset(L, LUA_GLOBALSINDEX);
        Due(0);
        ASSERT_FALSE(mScript->IsSuspended());
        EXPECT_FALSE(mScript->HasFailed());
    }
}

// A finalizer falling due while a message is handed to the waiting script
// runs on top of its wait; a message it delivers then is queued for the
// wait, which takes both, instead of resuming a coroutine that cannot be
// resumed.
TEST_F(WindowScript, WhatAFinalizerDeliversWhileTheWaitIsHandedAMessageIsQueued)
{
    Run(R"(
getmetatable(newproxy(true)).__gc = function() TestDeliver(1002, "from the finalizer") end
return function()
  gSeen = ""
  while true do gSeen = gSeen .. WaitForMessage().name .. ";" end
end)");
    ASSERT_TRUE(Waiting());
    CollectionFallsDue(L);
    TestDeliver(1001, "delivered");
    EXPECT_EQ(Global("gSeen"), "delivered;from the finalizer;");
    EXPECT_FALSE(mScript->HasFailed());
    EXPECT_TRUE(Waiting());
}

TEST_F(WindowScript, ASuspendedScriptNotWaitingRunsTheCommandAndDropsTheMessage)
{
    Run(R"(
function Action() acted = "yes" end
return function() Yield() end)");
    ASSERT_TRUE(mScript->IsSuspended());
    ASSERT_FALSE(Waiting());
    EXPECT_FALSE(mScript->DeliverToScript(new TCountedMessage(1001, "dropped"), Function("Action")));
    EXPECT_EQ(Global("acted"), "yes");
    EXPECT_EQ(hmtest::gCountedMessages, 0);
    EXPECT_TRUE(mScript->IsSuspended());
}

TEST_F(WindowScript, FailingFinalizersDuringPlayAreLoggedAndTheScreenGoesOn)
{
    // A screen that waits for messages, with a timeout, and leaves garbage
    // of the same kind whenever it wakes.
    const std::string wake = FailingGarbage(5, "boom");
    Run(FailingGarbage(10, "boom") + "return function() while true do local m = WaitForMessage(100) " +
        "if m then gLast = m.name end " + wake + "end end");
    ASSERT_TRUE(Waiting());
    // Falling due in the engine's delivery, outside any protected call.
    CollectionFallsDue(L);
    TestDeliver(1001, "first");
    EXPECT_EQ(Global("gFinalized"), "10");
    EXPECT_EQ(Global("gLast"), "first");
    ASSERT_TRUE(Waiting());
    // Falling due inside the screen's coroutine, as its wait times out.
    CollectionFallsDue(L);
    Due(100);
    EXPECT_EQ(Global("gFinalized"), "15");
    EXPECT_TRUE(Waiting());
    EXPECT_FALSE(mScript->HasFailed());
    EXPECT_EQ(CountLogged("Lua error: "), 15);
    EXPECT_EQ(CountLogged(": boom"), 15);
    TestDeliver(1002, "second");
    EXPECT_EQ(Global("gLast"), "second");
}

TEST_F(WindowScript, AnObjectItsFinalizerKeepsOutlivesNoPartOfIt)
{
    // A screen's finalizer keeps its object, as a cache would; collections
    // then come from the script and from the engine's delivery alike, and
    // the object's metatable must live as long as the object.
    Run(R"(
do
  local p = newproxy(true)
  getmetatable(p).__gc = function(u) gKeep = u end
  getmetatable(p).name = "kept"
end
collectgarbage() collectgarbage()
return function()
  while true do
    local m = WaitForMessage()
    for i = 1, 2000 do local t = { i } end
    collectgarbage()
    getmetatable(gKeep).seen = m.name
    gSeen = getmetatable(gKeep).name .. ":" .. getmetatable(gKeep).seen
  end
end)");
    ASSERT_TRUE(Waiting());
    for (const char* name : {"first", "second"}) {
        CollectionFallsDue(L);
        TestDeliver(1001, name);
        EXPECT_EQ(Global("gSeen"), std::string("kept:") + name);
    }
    EXPECT_FALSE(mScript->HasFailed());
}

TEST_F(WindowScript, ClosingTheScriptLogsFailingFinalizersAndMakesNoMessageAsTheStateCloses)
{
    gNotes.clear();
    auto script = std::make_unique<TWindowScript>();
    RegisterLuaFunctions(script->GetState(), kTestFunctions);
    // Unreachable ones go in the closing collection, the kept one as the
    // state closes; finalizers make messages until the state closes.
    const char* finalizers = R"(
gKept = newproxy(true)
getmetatable(gKept).__gc = function() local m = CreateNamedMessage(1000, "late") Note(type(m)) error("kept") end
getmetatable(newproxy(true)).__gc = function() local m = CreateNamedMessage(1000, "early") Note(type(m)) end)";
    script->DoLuaString((FailingGarbage(10, "dropped") + finalizers).c_str());
    script.reset();
    EXPECT_EQ(CountLogged(": dropped"), 10);
    EXPECT_EQ(CountLogged(": kept"), 1);
    EXPECT_EQ(gNotes, std::vector<std::string>({"userdata", "nil"}));
    EXPECT_EQ(CountLogged("while its state closes"), 1);
}

// What the prelude's waits and dialogs rely on is theirs, taken as the
// prelude loaded: a screen that replaces or takes away the globals of the
// same names (the queues and the record of closed dialogs, the table and
// coroutine libraries, the engine's functions, the prelude's own helpers,
// _ReportError) changes nothing for them. After each, the main loop goes
// on: a dialog opens, takes a message delivered while its script ran and
// the notice of its close, and answers; a screen that fails is reported
// and answers nil; a command that comes with a message runs.
TEST_F(WindowScript, ScreensThatReplaceWhatThePreludeReliesOnChangeNothingForIt)
{
    AddFile("scripts/ask.lua", R"(
MakeDialog({ Window({ name = "question", w = 40, h = 20 }) })
TestDeliver(1001, "delivered while read")
CloseWindow("yes"))");
    Run(R"(
function Ran() gRan = gRan + 1 end
gRan = 0
return function()
  while true do
    local m = WaitForMessage()
    gLast = m and m.name or "none"
    if gLast == "dialog" then
      gAnswer = tostring(DoModal("scripts/ask.lua")) .. ", after " .. gLastMessage.type
    elseif gLast == "missing" then
      gAnswer = tostring(DoModal("scripts/missing.lua"))
    end
  end
end)");
    const char* const screens[] = {
        "gMessageQueue = nil gCommandQueue = nil gClosedWindows = nil",
        "table.getn = nil table.remove = nil function table.insert() error('no room', 0) end",
        "coroutine = nil",
        "HandleGetMessage = nil PushModal = nil DoFitToChildren = nil",
        "ModalRefused = nil ScreenFailed = nil WaitForCloseMessage = nil ReadFile = nil PopModal = nil",
        "dofile = nil pcall = nil",
        "_ReportError = nil",
    };
    int ran = 0;
    for (const char* screen : screens) {
        SCOPED_TRACE(screen);
        Run(screen);
        ASSERT_TRUE(Waiting());
        TestDeliver(1002, "dialog");
        for (int i = 0; i < 5 && !Waiting(); ++i)
            Idle();
        Idle();
        Idle();
        EXPECT_EQ(Global("gAnswer"), "yes, after 6");
        EXPECT_EQ(mManager->GetTopModal(), mRoot);
        const int reported = CountLogged("the screen scripts/missing.lua could not be opened");
        TestDeliver(1003, "missing");
        EXPECT_EQ(Global("gAnswer"), "nil");
        EXPECT_EQ(CountLogged("the screen scripts/missing.lua could not be opened"), reported + 1);
        ASSERT_TRUE(Waiting());
        EXPECT_TRUE(mScript->DeliverToScript(new TCountedMessage(1004, "next"), Function("Ran")));
        EXPECT_EQ(Global("gLast"), "next");
        EXPECT_EQ(Global("gRan"), std::to_string(++ran));
        EXPECT_FALSE(mScript->HasFailed());
    }
    Idle();
}

// As the window script closes, its functions are gone: finalizers that
// open screens find them refused, and every wait of the prelude ends (in
// an error, which is logged), so closing ends; a hang would end in the
// alarm.
TEST_F(WindowScript, ClosingEndsWhatTheFinalizersOfAScriptOpenOrAwait)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    AddFile("scripts/screen.lua", "MakeDialog({ Window({ name = 'late', w = 5, h = 5 }) })");
    static constexpr const char* kLeftBehind = R"(
gLeftBehind = {}
for _, start in ipairs({
  function() DoModal("scripts/screen.lua") end,
  function() DisplayDialog({ "scripts/screen.lua" }) end,
  function() DoMainWindow("scripts/screen.lua") end,
  function() DisplaySplash("", "screen.png", 1000000000) end,
  function() Pause(1000000000) end,
  function() WaitForCloseMessage("never") end,
  function() while true do WaitForMessage() end end,
}) do
  local kept, begin = newproxy(true), start
  getmetatable(kept).__gc = function() Note("started") begin() end
  table.insert(gLeftBehind, kept)
end
return function() while true do WaitForMessage() end end)";
    // Made in the child alone: this process closes its script too.
    EXPECT_EXIT(
        {
            alarm(60);
            Run(kLeftBehind);
            gNotes.clear();
            mPlatform.reset();
            const bool started = std::count(gNotes.begin(), gNotes.end(), "started") == 7;
            OpenLog(nullptr);
            std::filesystem::remove_all(mFolder);
            std::_Exit(started ? 0 : 2);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(WindowScript, DescriptionsBecomeWindowsInTheCurrentWindow)
{
    Run(R"(
MakeDialog({
  Window({ name = "outer", x = 10, y = 20, w = 300, h = 200,
    Window({ name = "inner", x = kCenter, y = 5, w = 100, h = 50 }),
  }),
  Window({ name = "after", w = 5, h = 5 }),
})
size = gDialogWidth .. "x" .. gDialogHeight)");
    TWindow* outer = mRoot->FindChild("outer", 1);
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->GetRect(), TRect(10, 20, 310, 220));
    TWindow* inner = outer->FindChild("inner", 1);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetRect(), TRect(100, 5, 200, 55));
    EXPECT_NE(mRoot->FindChild("after", 1), nullptr);
    EXPECT_EQ(Global("size"), "5x5"); // the window made last
    EXPECT_EQ(mScript->GetCurrentWindow(), mRoot);
}

// A description whose builder builds the same description again, through a
// new coroutine every hundredth time: each window is a C call deeper,
// whatever the coroutines in between, and long before the C stack runs out
// the innermost description finds no room to read its type. That read is
// logged and the description makes nothing, so the nesting ends there and
// the script goes on.
TEST_F(WindowScript, ADescriptionBuildingItselfAgainEndsInALoggedErrorAndTheScriptGoesOn)
{
    Run(R"(
local level, sinceResume = 0, 0
local build
build = Window({ name = "again", w = 5, h = 5, function()
  level, sinceResume = level + 1, sinceResume + 1
  if sinceResume < 100 then return build() end
  sinceResume = 0
  coroutine.wrap(build)()
end })
local ok, err = pcall(MakeDialog, { build })
caught = tostring(err)
levels = level)");
    EXPECT_EQ(Global("caught"), "nil");
    EXPECT_LT(std::stoi(Global("levels")), 200);
    EXPECT_NE(LogText().find("C stack overflow"), std::string::npos);
    Run("later = 'ran'");
    EXPECT_EQ(Global("later"), "ran");
}

TEST_F(WindowScript, AnUnknownTypeCreatesNothingAndLeavesTheParentAlone)
{
    const size_t before = mRoot->GetChildren().size();
    const TRect rect = mRoot->GetRect();
    Run(R"(
made = tostring(GenericCreate({ typename = "NoSuchType", name = "x" }))
DoWindow({ typename = "NoSuchType", name = "renamed", w = 7, h = 7, Window({ name = "child" }) }))");
    EXPECT_EQ(Global("made"), "false");
    EXPECT_EQ(mRoot->GetChildren().size(), before);
    EXPECT_EQ(std::string(mRoot->GetName().CStr()), "_screen_");
    EXPECT_EQ(mRoot->GetRect(), rect);
    EXPECT_EQ(mScript->GetCurrentWindow(), mRoot);
    EXPECT_NE(LogText().find("GenericCreate: no window type 'NoSuchType'"), std::string::npos);
}

TEST_F(WindowScript, ATypeNameIsAValueNeverScriptText)
{
    const char* name = "Odd'Type]]\"); injected = true; --";
    mScript->AddWindowType(name, &TWindow::Create);
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
    ASSERT_TRUE(lua_isfunction(L, -1));
    lua_pop(L, 1);
    Run("MakeDialog({ _G[\"Odd'Type]]\\\"); injected = true; --\"]({ name = \"odd\" }) })");
    EXPECT_EQ(Global("injected"), "<nil>");
    EXPECT_NE(mRoot->FindChild("odd", 1), nullptr);
}

TEST_F(WindowScript, ARefusedWindowIsDeleted)
{
    auto* refused = new hmtest::TProbe("refused", TRect(0, 0, 5, 5), &log);
    refused->refuseAttach = true;
    lua_newtable(L);
    TLuaTable description(L);
    EXPECT_FALSE(mScript->AttachNewWindow(refused, &description));
    EXPECT_EQ(mRoot->FindChild("refused", -1), nullptr);
    EXPECT_EQ(mScript->GetCurrentWindow(), mRoot);
}

TEST_F(WindowScript, ADeletedWindowLeavesTheCurrentWindowStack)
{
    TWindow* panel = Add(mRoot, "panel", TRect(0, 0, 10, 10));
    mScript->PushCurrentWindow(panel);
    Run("DestroyWindow('panel')");
    Idle();
    EXPECT_EQ(mScript->GetCurrentWindow(), mRoot);
}

// Whatever a script left in _ALERT, an error of the engine's calls into the
// window script is logged with its own text, once: a window type whose
// constructor the globals refuse, and a command run at once for a
// suspended script.
TEST_F(WindowScript, ErrorsOfTypesAndCommandsAreLoggedWhateverTheAlert)
{
    Run("function Refuse() error('the command refused', 0) end");
    int cases = 0;
    for (const hmtest::THostileAlert& alert : hmtest::kHostileAlerts) {
        SCOPED_TRACE(alert.name);
        Run(alert.text);
        const std::string type = "Refused" + std::to_string(++cases);
        Run(hmtest::kReadOnlyGlobals.text);
        mScript->AddWindowType(type.c_str(), &TWindow::Create);
        Run(hmtest::kUndoHostile);
        EXPECT_EQ(CountLogged("read-only global " + type), 1);

        Run("return function() Yield() end");
        ASSERT_TRUE(mScript->IsSuspended());
        const int refused = CountLogged("the command refused");
        EXPECT_FALSE(mScript->DeliverToScript(nullptr, Function("Refuse")));
        EXPECT_EQ(CountLogged("the command refused"), refused + 1);
        Due(1);
        ASSERT_FALSE(mScript->IsSuspended());
    }
    Run("collectgarbage()");
}

// A script may lock its globals or make their lookups yield: a window made
// from a description, by a script or by the engine, still has its size in
// gDialogWidth and gDialogHeight, and the current window goes back to the
// parent after it.
TEST_F(WindowScript, WindowsAreMadeAndSizedBesideHostileGlobals)
{
    for (const hmtest::THostileScript& hostile : {hmtest::kReadOnlyGlobals, hmtest::kYieldingGlobals}) {
        SCOPED_TRACE(hostile.name);
        // The prelude's own globals are declared first, as a script locking
        // them would.
        Run("typename = '' " + hmtest::Hostile(hostile, {"gDialogWidth", "gDialogHeight"}));
        lua_newtable(L);
        TLuaTable description(L);
        auto* direct = new hmtest::TProbe(hostile.name, TRect(0, 0, 30, 40), &log);
        ASSERT_TRUE(mScript->AttachNewWindow(direct, &description));
        EXPECT_EQ(Global("gDialogWidth"), std::to_string(direct->GetWidth()));
        mScript->PopCurrentWindow();
        const std::string first = std::string(hostile.name) + " first";
        const std::string second = std::string(hostile.name) + " second";
        Run("DoWindow({ typename = 'Window', name = '" + first +
            "', w = 10, h = 20 }) DoWindow({ typename = "
            "'Window', name = '" +
            second + "', w = 5, h = 6 })");
        EXPECT_NE(mRoot->FindChild(first.c_str(), 1), nullptr);
        EXPECT_NE(mRoot->FindChild(second.c_str(), 1), nullptr);
        EXPECT_EQ(Global("gDialogWidth"), "5");
        EXPECT_EQ(Global("gDialogHeight"), "6");
        EXPECT_EQ(mScript->GetCurrentWindow(), mRoot);
    }
}

// A movie player that plays until told to stop.
int gMoviesPlaying = 0;

class TFakeMovie : public TMovieHost {
public:
    explicit TFakeMovie(bool starts) : mStarts(starts) {}
    ~TFakeMovie() override
    {
        if (mPlaying)
            --gMoviesPlaying;
    }
    bool Start(bool translate, bool allowInput) override
    {
        mPlaying = mStarts;
        gMoviesPlaying += mPlaying ? 1 : 0;
        return mStarts;
    }
    bool IsPlaying() const override { return mPlaying; }

private:
    bool mStarts;
    bool mPlaying = false;
};

std::unique_ptr<TMovieHost> MakeFakeMovie(const TString& file)
{
    return std::make_unique<TFakeMovie>(file == "plays.swf");
}

TEST_F(WindowScript, MoviesStartThroughTheHostAndStopBeforeACloseRequest)
{
    Run("noPlayer = tostring(StartMovie('plays.swf', false, false))");
    EXPECT_EQ(Global("noPlayer"), "false");
    SetMovieHostMaker(&MakeFakeMovie);
    Run(R"(
empty = tostring(StartMovie("", false, false))
failed = tostring(StartMovie("broken.swf", false, false)) .. tostring(IsMoviePlaying())
started = tostring(StartMovie("plays.swf", true, true)) .. tostring(IsMoviePlaying()))");
    EXPECT_EQ(Global("empty"), "false");
    EXPECT_EQ(Global("failed"), "falsefalse");
    EXPECT_EQ(Global("started"), "truetrue");
    EXPECT_EQ(gMoviesPlaying, 1);

    // The event pump stops it before it reports the close request.
    ASSERT_TRUE(mPlatform->CreateMainWindow());
    mSource.Window(os::TWindowChange::kClose);
    const int top = lua_gettop(L);
    TEvent event;
    for (int i = 0; i < 100 && event.type != kEventClose; ++i)
        mPlatform->GetEvent(event);
    EXPECT_EQ(event.type, kEventClose);
    EXPECT_EQ(gMoviesPlaying, 0);
    EXPECT_EQ(lua_gettop(L), top);
    Run("after = tostring(IsMoviePlaying())");
    EXPECT_EQ(Global("after"), "false");
    SetMovieHostMaker(nullptr);
}

} // namespace
