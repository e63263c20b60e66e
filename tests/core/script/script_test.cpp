#include "core/script/luabinding.h"
#include "core/script/luatable.h"
#include "core/script/protectedcall.h"
#include "core/script/script.h"
#include "core/script/scriptapi.h"

#include "core/os/system/clock.h"
#include "core/platform/tasklist.h"

#include "hostilescripts.h"
#include "scripttestsupport.h"

#include "tests/support/costratio.h"

#include "auxlib.h"

#include <algorithm>
#include <cstring>

namespace {

// The message loop the window script runs: each wait answers the message
// and a closure to run.
constexpr const char* kMessageLoop = R"(
return function()
  waits = 0
  while true do
    waits = waits + 1
    local message, closure = coroutine.yield()
    if closure then closure() end
  end
end)";

// Takes delivered calls as the window script does: resumes its coroutine
// with nil and the closure.
class TLoopScript : public TScript {
public:
    bool DeliverClosure() override
    {
        ++mOffers;
        lua_pushnil(GetState());
        lua_insert(GetState(), -2);
        return Resume(2) == 0;
    }
    int mOffers = 0;
};

class Scripts : public TScriptTest {
protected:
    void SetUp() override
    {
        TScriptTest::SetUp();
        mScopedClock = std::make_unique<os::TScopedClock>(mClock);
    }
    void TearDown() override
    {
        mTasks.reset();
        TScriptTest::TearDown();
        mScopedClock.reset();
    }
    // Hands the script to a task list (which then owns it).
    TScript* Schedule(TScript* script)
    {
        mTasks = std::make_unique<TTaskList>();
        mTasks->Add(script);
        return script;
    }
    void Pass()
    {
        mClock.Advance(16);
        RunTasks(*mTasks, kTaskPassDue);
    }
    static bool IsScheduled(const TScript& script) { return script.GetLateness() != -1; }

    os::TFakeClock mClock{5000};
    std::unique_ptr<os::TScopedClock> mScopedClock;
    std::unique_ptr<TTaskList> mTasks;
};

TEST_F(Scripts, AReturnedFunctionRunsOneStepPerDuePass)
{
    TScript* script = Schedule(mScript.release());
    L = script->GetState();
    EXPECT_FALSE(IsScheduled(*script));
    script->DoLuaString(
        "return function() step = 1 coroutine.yield() step = 2 coroutine.yield() step = 3 end");
    EXPECT_EQ(GlobalString("step"), "1"); // at once, up to the first yield
    EXPECT_TRUE(script->IsSuspended());
    EXPECT_TRUE(IsScheduled(*script));
    RunTasks(*mTasks, kTaskPassFrame); // timed scripts ignore the frame pass
    EXPECT_EQ(GlobalString("step"), "1");
    Pass();
    EXPECT_EQ(GlobalString("step"), "2");
    Pass();
    EXPECT_EQ(GlobalString("step"), "3");
    EXPECT_FALSE(script->IsSuspended());
    EXPECT_FALSE(IsScheduled(*script));
    Pass();
    EXPECT_EQ(GlobalString("step"), "3");
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_TRUE(LogMessages().empty());
    mScript.reset(); // the task list owns it now
    mTasks.reset();
}

TEST_F(Scripts, TheWantedResultCountDecidesWhetherACoroutineStarts)
{
    const char* text = "return function() started = 'yes' coroutine.yield() end";
    mScript->DoLuaString(text, -1, 1);
    EXPECT_EQ(GlobalString("started"), "yes");
    EXPECT_TRUE(mScript->IsSuspended());
    lua_settop(L, 0);

    auto other = std::make_unique<TScript>();
    lua_State* L2 = other->GetState();
    other->DoLuaString(text, -1, 2);
    EXPECT_FALSE(other->IsSuspended());
    EXPECT_FALSE(IsScheduled(*other));
    ASSERT_EQ(lua_gettop(L2), 2);
    EXPECT_TRUE(lua_isfunction(L2, 1));
    EXPECT_TRUE(lua_isnil(L2, 2));
}

TEST_F(Scripts, ACoroutineThatEndsOrFailsAtOnceLeavesTheTaskUnscheduled)
{
    struct Case {
        const char* body;
        const char* log;   // null: nothing logged
        const char* stack; // the values left, bottom first
    };
    const Case cases[] = {
        // The one result stands where the function was.
        {"return function() return 1, 2 end", nullptr, "below,1"},
        // A dead coroutine's stack goes, what lay below included: the
        // message alone stays. The call itself still succeeds.
        {"return function() error('early', 0) end", "lua_resume error: early", "early"},
    };
    for (const Case& c : cases) {
        ClearLog();
        TScript script;
        lua_State* S = script.GetState();
        lua_pushstring(S, "below");
        ASSERT_EQ(luaL_loadbuffer(S, c.body, std::strlen(c.body), "case"), 0);
        EXPECT_EQ(script.RunFunction(0, 1), 0) << c.body;
        std::string stack;
        for (int i = 1; i <= lua_gettop(S); ++i)
            stack += std::string(i > 1 ? "," : "") + (lua_tostring(S, i) ? lua_tostring(S, i) : "?");
        EXPECT_EQ(stack, c.stack) << c.body;
        lua_settop(S, 0);
        EXPECT_FALSE(script.IsSuspended());
        EXPECT_FALSE(IsScheduled(script)) << c.body;
        auto messages = LogMessages();
        if (c.log) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0], c.log);
        } else {
            EXPECT_TRUE(messages.empty()) << messages[0];
        }
        // A task that is due anyway never resumes a finished thread.
        script.Schedule(0, true, true, false);
        ClearLog();
        EXPECT_TRUE(script.Animate());
        EXPECT_FALSE(IsScheduled(script));
        EXPECT_TRUE(LogMessages().empty());
        EXPECT_EQ(script.Resume(0), LUA_ERRRUN);
        EXPECT_EQ(LogMessages().back(), "lua_resume ERROR: the script is not suspended");
    }
}

TEST_F(Scripts, AFailedResumeIsLoggedAndUnschedules)
{
    lua_pushstring(L, "below");
    Run("return function() local a, b = 1, 2 coroutine.yield() error('later', 0) end");
    ASSERT_TRUE(mScript->IsSuspended());
    ClearLog();
    EXPECT_TRUE(mScript->Animate());
    EXPECT_FALSE(IsScheduled(*mScript));
    EXPECT_FALSE(mScript->IsSuspended());
    auto messages = LogMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "lua_resume ERROR: later");
    EXPECT_EQ(lua_gettop(L), 0); // the message is popped, and the stack went with the coroutine
}

TEST_F(Scripts, CallsIntoASuspendedScriptGoThroughDeliverClosure)
{
    auto script = std::make_unique<TLoopScript>();
    lua_State* S = script->GetState();
    script->DoLuaString(kMessageLoop);
    ASSERT_TRUE(script->IsSuspended());
    script->DoLuaString("function Record(...) got = table.concat({tostring(arg[1]), tostring(arg[7])}, ',') "
                        "return 'direct' end");
    // That text was itself delivered: the loop ran it and waits again.
    EXPECT_EQ(script->mOffers, 1);

    int top = lua_gettop(S);
    lua_pushstring(S, "Record");
    lua_gettable(S, LUA_GLOBALSINDEX);
    for (int i = 1; i <= 7; ++i)
        lua_pushnumber(S, i);
    EXPECT_EQ(script->RunFunction(7, 1), 0);
    EXPECT_EQ(script->mOffers, 2);
    ASSERT_GE(lua_gettop(S), 1);
    EXPECT_TRUE(lua_isnil(S, -1)); // stands in for the result
    lua_settop(S, top);
    lua_pushstring(S, "got");
    lua_gettable(S, LUA_GLOBALSINDEX);
    EXPECT_STREQ(lua_tostring(S, -1), "1,nil"); // a seventh argument is lost
    lua_pushstring(S, "waits");
    lua_gettable(S, LUA_GLOBALSINDEX);
    EXPECT_EQ(lua_tonumber(S, -1), 3);
    EXPECT_TRUE(script->IsSuspended());
}

TEST_F(Scripts, ABaseScriptRefusesTheClosureAndRunsItDirectly)
{
    Run(kMessageLoop);
    ASSERT_TRUE(mScript->IsSuspended());
    EXPECT_GE(lua_gettop(L), 0); // the popped result left the yielding frame whole
    Run("function Record(a) got = a return 'direct' end");
    lua_pushstring(L, "Record");
    lua_gettable(L, LUA_GLOBALSINDEX);
    lua_pushstring(L, "value");
    EXPECT_EQ(mScript->RunFunction(1, 1), 0);
    EXPECT_STREQ(lua_tostring(L, -1), "direct");
    EXPECT_EQ(GlobalString("got"), "value");
    EXPECT_EQ(GlobalString("waits"), "1"); // the loop never woke

    // A script's own GetClosure packs the call.
    Run("function GetClosure(f, a) return function() return f(a .. '!') end end");
    lua_pushstring(L, "Record");
    lua_gettable(L, LUA_GLOBALSINDEX);
    lua_pushstring(L, "value");
    EXPECT_EQ(mScript->RunFunction(1, 0), 0);
    EXPECT_EQ(GlobalString("got"), "value!");
}

// Packing a call for a suspended script defines GetClosure when the script
// has none; a refusal of that definition is reported like any script error,
// even when the script's _ALERT fails too.
TEST_F(Scripts, ACallForASuspendedScriptWhoseGlobalsRefuseGetClosureIsReported)
{
    for (const hmtest::THostileScript& hostile :
         {hmtest::kReadOnlyGlobals, hmtest::kYieldingGlobals, hmtest::kHostileTables}) {
        SCOPED_TRACE(hostile.name);
        TLoopScript script;
        lua_State* S = script.GetState();
        script.DoLuaString(kMessageLoop);
        ASSERT_TRUE(script.IsSuspended());
        script.DoLuaString(
            (std::string(hmtest::kRaisingAlert) + " " + hmtest::Hostile(hostile, {"GetClosure"})).c_str());
        ClearLog();
        lua_pushstring(S, "tostring");
        lua_rawget(S, LUA_GLOBALSINDEX);
        EXPECT_NE(script.RunFunction(0, 0), 0);
        EXPECT_EQ(lua_gettop(S), 1) << "the error value";
        lua_settop(S, 0);
        const std::vector<std::string> messages = LogMessages();
        EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const std::string& m) {
            return m.find(hostile.error) != std::string::npos;
        })) << ::testing::PrintToString(messages);
        EXPECT_TRUE(script.IsSuspended());
    }
}

// A thread script opens the libraries again in the globals it shares with
// its parent; a parent whose script took some away and locked the globals
// has the refusal reported, and the thread runs all the same.
TEST_F(Scripts, AThreadOfAStateWithHostileGlobalsOpensAndRuns)
{
    for (const hmtest::THostileScript& hostile :
         {hmtest::kReadOnlyGlobals, hmtest::kYieldingGlobals, hmtest::kHostileTables}) {
        SCOPED_TRACE(hostile.name);
        mScript = std::make_unique<TScript>();
        L = mScript->GetState();
        Run(hmtest::Hostile(hostile, {"dofile", "DumpTable"}).c_str());
        ClearLog();
        std::unique_ptr<TScript> thread(mScript->NewThread());
        EXPECT_EQ(lua_gettop(thread->GetState()), 0);
        thread->DoLuaString("rawset(_G, 'ran', 'yes')");
        EXPECT_EQ(GlobalString("ran"), "yes");
        const std::vector<std::string> messages = LogMessages();
        EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const std::string& m) {
            return m.find(hostile.error) != std::string::npos;
        })) << ::testing::PrintToString(messages);
    }
}

// Past every protected call the runtime ends the program: the error is
// logged first, and the program ends at once. Its exit handlers do not
// run: other threads may still be using what they would tear down (this
// one would change the exit status).
TEST_F(Scripts, AnErrorOutsideEveryProtectedCallIsLoggedBeforeTheProgramEnds)
{
    EXPECT_EXIT(
        {
            std::atexit([] { std::_Exit(2); });
            lua_pushstring(L, "nothing caught this");
            lua_error(L);
        },
        testing::ExitedWithCode(1), "");
    const std::vector<std::string> messages = LogMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("nothing caught this"), std::string::npos) << messages[0];
}

TEST_F(Scripts, ErrorReports)
{
    static const std::string kBroken = "x = = 1";
    static const std::string kFailing = "error('from file', 0)";
    static const std::string kEarly = "return function() error('early', 0) end";
    AddFile("scripts/broken.lua", kBroken);
    AddFile("scripts/failing.lua", kFailing);
    AddFile("scripts/early.lua", kEarly);
    std::string parseMessage;
    {
        lua_State* scratch = lua_open();
        luaL_loadbuffer(scratch, "x = = 1", 7, "x = = 1");
        parseMessage = lua_tostring(scratch, -1);
        luaL_loadfile(scratch, "scripts/broken.lua");
        parseMessage += "|" + std::string(lua_tostring(scratch, -1));
        lua_close(scratch);
    }
    const std::string stringParse = parseMessage.substr(0, parseMessage.find('|'));
    const std::string fileParse = parseMessage.substr(parseMessage.find('|') + 1);

    struct Case {
        const char* setup; // run first, its log dropped
        const char* text;  // run with DoLuaString ("#text": two results wanted), or "@file" with RunScript
        bool result;       // RunScript's answer
        std::vector<std::string> log;
    };
    const std::vector<Case> cases = {
        {"", "x = = 1", true, {"DoLuaString Lua Error: " + stringParse + "\\n\twhen parsing x = = 1"}},
        {"", "error('boom', 0)", true, {"Lua error: boom"}},
        {"", "error({})", true, {"Lua error: (error value of type table)"}},
        {"function LuaErrorMessage(m) reported = m end",
         "x = = 1",
         true,
         {"DoLuaString Lua Error: " + stringParse + "\\n\twhen parsing x = = 1"}},
        {"function LuaErrorMessage(m) error('handler broke', 0) end",
         "x = = 1",
         true,
         {"DoLuaString Lua Error: " + stringParse + "\\n\twhen parsing x = = 1",
          "ERROR: LuaErrorMessage failed: handler broke"}},
        // An _ALERT that cannot take the error leaves it to the log.
        {"function _ALERT(m) error('alert broke', 0) end",
         "error('boom', 0)",
         true,
         {"ERROR: TScript::RunFunction: boom"}},
        {"_ALERT = 5", "error('boom', 0)", true, {"ERROR: TScript::RunFunction: boom"}},
        {"_ALERT = nil", "error('boom', 0)", true, {"ERROR: TScript::RunFunction: boom"}},
        {"_ALERT = 5",
         "@scripts/failing.lua",
         false,
         {"ERROR: TScript::RunFunction: from file", "Failed to run script scripts/failing.lua: 1"}},
        {"", "@scripts/missing.lua", false, {}},
        {"",
         "#error('boom', 0)",
         true,
         {"Lua error: boom", "TScript::RunFunction failure. Too many return results? (2, FAILURE CODE 1)"}},
        {"", "@", false, {}},
        {"", "@scripts/broken.lua", false, {"Lua error: " + fileParse}},
        {"",
         "@scripts/failing.lua",
         false,
         {"Lua error: from file", "Failed to run script scripts/failing.lua: 1"}},
        {"_ALERT = 5",
         "@scripts/broken.lua",
         false,
         {"ERROR: _ALERT failed: attempt to call a number value"}},
        // A coroutine that fails as it starts is reported by its resume
        // alone: the run itself succeeded.
        {"", "return function() error('early', 0) end", true, {"lua_resume error: early"}},
        {"", "@scripts/early.lua", true, {"lua_resume error: early"}},
    };
    for (const Case& c : cases) {
        TScript script;
        lua_State* S = script.GetState();
        script.DoLuaString(c.setup);
        ClearLog();
        if (c.text[0] == '@') {
            EXPECT_EQ(script.RunScript(c.text + 1), c.result) << c.text;
            EXPECT_EQ(lua_gettop(S), 0) << c.text;
        } else if (c.text[0] == '#') {
            script.DoLuaString(c.text + 1, -1, 2);
        } else {
            script.DoLuaString(c.text);
        }
        EXPECT_EQ(LogMessages(), c.log) << c.setup << " / " << c.text;
    }

    TScript script;
    script.DoLuaString("function LuaErrorMessage(m) reported = m end");
    script.DoLuaString("x = = 1");
    lua_pushstring(script.GetState(), "reported");
    lua_gettable(script.GetState(), LUA_GLOBALSINDEX);
    EXPECT_EQ(std::string(lua_tostring(script.GetState(), -1)),
              "Lua Error: " + stringParse + "\n\twhen parsing");
}

// Error texts quote the bytes of what failed to load; the log gets them as
// text: control bytes and stray bytes written out, characters kept.
TEST(ScriptErrors, TextForTheLogWritesOutControlAndStrayBytes)
{
    struct TCase {
        std::string text;
        const char* logged;
    };
    const TCase cases[] = {
        {"plain text near `end'", "plain text near `end'"},
        {"two\nlines\tand a tab\r", "two\\x0Alines\\x09and a tab\\x0D"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB2", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB2"},
        {"\x89PNG\x1A\x7F", "\\x89PNG\\x1A\\x7F"},
        {"overlong \xC0\xAF, surrogate \xED\xA0\x80", "overlong \\xC0\\xAF, surrogate \\xED\\xA0\\x80"},
        {"cut \xE2\x82", "cut \\xE2\\x82"},
        {std::string("zero\0inside", 11), "zero\\x00inside"},
        {"a back\\slash stays", "a back\\slash stays"},
    };
    for (const TCase& c : cases)
        EXPECT_STREQ(ScriptErrorText(c.text.data(), c.text.size()).CStr(), c.logged) << c.logged;
    EXPECT_STREQ(ScriptErrorText(nullptr).CStr(), "(no message)");
}

// The log keeps an error's first 4 KiB and its length; a character that
// starts among them is kept whole, and the bytes kept are the error's own,
// however many its written-out control bytes take.
TEST(ScriptErrors, TextForTheLogKeepsTheStartAndStatesTheLength)
{
    const std::string start(4095, 'a');
    struct TCase {
        std::string text;
        std::string logged;
    };
    const TCase cases[] = {
        {start + "b", start + "b"},
        {start + "bc", start + "b... (4097 bytes)"},
        {start + "\xC3\xA9 and more", start + "\xC3\xA9... (4106 bytes)"},
        {start + "\xF0\x9F\x8E\xB2", start + "\xF0\x9F\x8E\xB2"},
        {start + "\xE2\x82", start + "\\xE2... (4097 bytes)"},
        {std::string(5000, '\n'),
         [] {
             std::string out;
             for (int i = 0; i < 4096; ++i)
                 out += "\\x0A";
             return out + "... (5000 bytes)";
         }()},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(std::string(ScriptErrorText(c.text.data(), c.text.size()).CStr()), c.logged)
            << c.text.size() << " bytes ending " << c.text.substr(4090);
}

// The script's own error handler asks for an error whole; what it gets
// stays far below the 2 GiB a TString holds, with room for the line built
// around it, however long the error and however its bytes are written out
// (an error quoting about 600 MiB of control bytes would take 2.4 GB).
// Shown on 256 KiB of control bytes, 1 MiB written out, and on four-byte
// characters, which are never split.
TEST(ScriptErrors, TextAskedForWholeStopsAtTheLongestLoggedText)
{
    const auto repeat = [](const std::string& unit, size_t count) {
        std::string text;
        text.reserve(unit.size() * count);
        while (count-- > 0)
            text.append(unit);
        return text;
    };
    const size_t controls = kLongestLoggedText / 4 + 1;
    const std::string dice = "\xF0\x9F\x8E\xB2";
    struct TCase {
        std::string text;
        std::string written; // before the stated length
    };
    const TCase cases[] = {
        {std::string(controls, '\0'), repeat("\\x00", controls - 1)},
        {"ab" + repeat(dice, kLongestLoggedText / 4), "ab" + repeat(dice, kLongestLoggedText / 4 - 1)},
    };
    for (const TCase& c : cases) {
        const TString written = ScriptErrorText(c.text.data(), c.text.size(), SIZE_MAX);
        const std::string stated = "... (" + std::to_string(c.text.size()) + " bytes)";
        ASSERT_LE(size_t(written.Length()), kLongestLoggedText + stated.size());
        EXPECT_TRUE(written.CStr() == c.written + stated)
            << written.Length() << " bytes, ending " << written.CStr() + std::max(written.Length() - 40, 0);
    }
}

// A script may raise an error of any length, at every step if it likes,
// while the log keeps about 100 KB in all: the log gets the error's start
// and its length, at about the cost of a short error, wherever it goes
// there from. _ALERT, the script's own, still gets the whole error.
TEST_F(Scripts, ALongErrorIsLoggedByItsStartAndLengthAtTheCostOfAShortOne)
{
    const std::string kept(4096, 'x');
    const std::string stated = "... (10485760 bytes)";
    struct TCase {
        const char* setup;
        const char* text;
        std::string logged;
    };
    const TCase cases[] = {
        {"", "error(gLong, 0)", "Lua error: " + kept + stated},
        {"_ALERT = nil", "error(gLong, 0)", "ERROR: TScript::RunFunction: " + kept + stated},
        {"", "return function() error(gLong, 0) end", "lua_resume error: " + kept + stated},
        {"_ALERT = nil",
         "getmetatable(newproxy(true)).__gc = function() error(gLong, 0) end collectgarbage()",
         "ERROR: finalizer: " + kept + stated},
    };
    const std::string text(10 * 1024 * 1024, 'x');
    const auto setLong = [&](lua_State* S) {
        lua_pushstring(S, "gLong");
        lua_pushlstring(S, text.data(), text.size());
        lua_rawset(S, LUA_GLOBALSINDEX);
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        TScript script;
        setLong(script.GetState());
        script.DoLuaString(c.setup);
        ClearLog();
        script.DoLuaString(c.text);
        EXPECT_EQ(LogMessages(), std::vector<std::string>{c.logged});
    }
    setLong(L);
    Run("function _ALERT(m) gAlerted = string.len(m) end error(gLong, 0)");
    EXPECT_EQ(GlobalString("gAlerted"), "10485760");

    // An engine read of a field, which the table's "__index" refuses.
    Run("gRefusing = setmetatable({}, {__index = function() error(gLong, 0) end})");
    lua_settop(L, 0);
    lua_pushstring(L, "gRefusing");
    lua_rawget(L, LUA_GLOBALSINDEX);
    ClearLog();
    EXPECT_STREQ(TLuaTable(L).GetString("missing", "absent").CStr(), "absent");
    EXPECT_EQ(LogMessages(),
              std::vector<std::string>{"ERROR: TLuaTable: reading a field failed: " + kept + stated});

    // An error of 10 MiB is logged at the cost of one of the 4 KiB kept.
    Run("_ALERT = nil");
    lua_settop(L, 0);
    lua_pushstring(L, kept.c_str());
    lua_pushstring(L, "gLong");
    lua_rawget(L, LUA_GLOBALSINDEX);
    const hmtest::TCostRatio cost = hmtest::MeasureCostRatio(
        5,
        [&] {
            lua_pushvalue(L, 1);
            ReportScriptError(L, "kept whole");
        },
        [&] {
            lua_pushvalue(L, 2);
            ReportScriptError(L, "cut");
        });
    lua_settop(L, 0);
    EXPECT_LT(cost.Ratio(), 10.0) << cost.mFirstSeconds << " s for 4 KiB, " << cost.mSecondSeconds
                                  << " s for 10 MiB";
}

TEST_F(Scripts, AnErrorFromABinaryFileIsLoggedAsText)
{
    static const std::string kBinary("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\xFF", 17);
    AddFile("scripts/binary.lua", kBinary);
    TScript script;
    ClearLog();
    EXPECT_FALSE(script.RunScript("scripts/binary.lua"));
    const std::vector<std::string> log = LogMessages();
    ASSERT_EQ(log.size(), 1u);
    for (char c : log[0])
        EXPECT_TRUE(c >= 0x20 && c < 0x7F) << log[0];
}

TEST_F(Scripts, RequireFindsEngineFilesAlongTheSearchPathWhateverItsCharacters)
{
    static const std::string kModule = "loaded = (loaded or 0) + 1 return 'module'";
    AddFile("it's\\dir/lib.lua", kModule);
    const TString saved = GetScriptSearchPath();
    SetScriptSearchPath("nowhere/?.lua;it's\\dir/?.lua");
    Run("r1 = require('lib') r2 = require('lib') path = LUA_PATH");
    SetScriptSearchPath(saved);
    EXPECT_EQ(GlobalString("loaded"), "1");
    EXPECT_EQ(GlobalString("r1"), "module");
    EXPECT_EQ(GlobalString("path"), "nowhere/?.lua;it's\\dir/?.lua");
    EXPECT_TRUE(LogMessages().empty());

    Run("f = loadfile(\"it's\\\\dir/lib.lua\") ok = tostring(f ~= nil) dofile(\"it's\\\\dir/lib.lua\")");
    EXPECT_EQ(GlobalString("ok"), "true");
    EXPECT_EQ(GlobalString("loaded"), "2");
}

TEST_F(Scripts, AScriptsOwnSearchPathLeavesOtherStatesOnTheProcessWidePath)
{
    static const std::string kOwn = "return 'own'";
    static const std::string kShared = "return 'shared'";
    AddFile("own/lib.lua", kOwn);
    AddFile("shared/lib.lua", kShared);
    const TString saved = GetScriptSearchPath();
    SetScriptSearchPath("shared/?.lua");
    TScript own;
    own.SetSearchPath("own/?.lua");
    own.DoLuaString("r = require('lib')");
    std::unique_ptr<TScript> thread(own.NewThread());
    thread->DoLuaString("p = LUA_PATH");
    Run("r = require('lib')");
    SetScriptSearchPath(saved);
    EXPECT_EQ(GlobalString("r"), "shared");
    lua_State* state = own.GetState();
    for (const char* name : {"r", "p"}) {
        lua_pushstring(state, name);
        lua_rawget(state, LUA_GLOBALSINDEX);
        EXPECT_STREQ(lua_tostring(state, -1), std::string(name) == "r" ? "own" : "own/?.lua");
        lua_pop(state, 1);
    }
}

TEST_F(Scripts, ToParamsAndDumpTable)
{
    Run("a, b, c, d = toparams({1, nil, 3}) "
        "e = toparams({'ignored'}, {'last'}) "
        "f = table.getn({toparams(5)})");
    EXPECT_EQ(GlobalString("a"), "1");
    EXPECT_EQ(GlobalString("b"), "<nil>");
    EXPECT_EQ(GlobalString("c"), "3");
    EXPECT_EQ(GlobalString("d"), "<nil>");
    EXPECT_EQ(GlobalString("e"), "last");
    EXPECT_EQ(GlobalString("f"), "0");
    Run("g = table.getn({n = 0, toparams({n = 2})})");
    Run("ok = pcall(toparams, {n = 10000000})");
    EXPECT_EQ(GlobalString("ok"), "<nil>"); // refused as a script error, not a crash
    // Far more results than a C function may push unchecked, and none for a
    // negative count.
    Run("local t = {} for i = 1, 5000 do t[i] = i end "
        "local all = {toparams(t)} long = table.getn(all) .. ',' .. all[5000] "
        "none = table.getn({toparams({n = -1})})");
    EXPECT_EQ(GlobalString("long"), "5000,5000");
    EXPECT_EQ(GlobalString("none"), "0");

    Run("function DebugOut(text) listing = text end "
        "DumpTable({a = {b = {c = {d = {e = {f = {}}}}}}}) done = _accumulated_table_data");
    EXPECT_EQ(GlobalString("listing"), "Dump Table: \n"
                                       "  a -> {\n"
                                       "    b -> {\n"
                                       "      c -> {\n"
                                       "        d -> {\n"
                                       "          e -> {\n"
                                       "            ...\n"
                                       "          }\n"
                                       "        }\n"
                                       "      }\n"
                                       "    }\n"
                                       "  }\n");
    EXPECT_EQ(GlobalString("done"), "");
    Run("DumpTable({1, 'two'})");
    EXPECT_EQ(GlobalString("listing"), "Dump Table: \n  1 -> 1\n  2 -> two\n");
}

TEST_F(Scripts, AThreadScriptSharesItsParentsGlobals)
{
    std::unique_ptr<TScript> thread(mScript->NewThread());
    lua_State* T = thread->GetState();
    EXPECT_NE(T, L);
    Run("shared = 'parent'");
    thread->DoLuaString("seen = shared shared = 'thread' owner = tostring(_SCRIPT)");
    EXPECT_EQ(GlobalString("seen"), "parent");
    EXPECT_EQ(GlobalString("shared"), "thread");
    EXPECT_NE(GlobalString("owner"), "nil");

    // Its coroutine runs on its own thread, and table arguments of code run
    // on it go to the parent's pending list.
    thread->DoLuaString("return function() step = 'a' coroutine.yield() step = 'b' end");
    EXPECT_TRUE(thread->IsSuspended());
    EXPECT_FALSE(mScript->IsSuspended());
    lua_newtable(T);
    EXPECT_NE(ToLuaTable(T, -1), nullptr);
    lua_pop(T, 1);
    thread->Animate();
    EXPECT_EQ(GlobalString("step"), "b");

    thread.reset();
    Run("collectgarbage() after = 'still running'");
    EXPECT_EQ(GlobalString("after"), "still running");

    // A state handed to a script is left open by it.
    lua_State* borrowed = lua_open();
    std::make_unique<TScript>(borrowed)->DoLuaString("kept = 'open'");
    lua_pushstring(borrowed, "kept");
    lua_gettable(borrowed, LUA_GLOBALSINDEX);
    EXPECT_STREQ(lua_tostring(borrowed, -1), "open");
    lua_close(borrowed);
}

TEST_F(Scripts, StackHelpers)
{
    mScript->SetGlobalString("greeting", "hello");
    EXPECT_EQ(GlobalString("greeting"), "hello");
    EXPECT_EQ(lua_gettop(L), 0);
    mScript->DoLuaString("return 2.5, 'x', {1, nil, 3}, 7", -1, 4);
    EXPECT_STREQ(mScript->PopString().CStr(), "7");
    float values[4] = {9, 9, 9, 9};
    mScript->PopFloat4(values);
    const float expected[4] = {1, 0, 3, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(values[i], expected[i]);
    EXPECT_EQ(mScript->PopNumber(), 0); // 'x'
    EXPECT_EQ(mScript->PopNumber(), 2.5);
    EXPECT_EQ(lua_gettop(L), 0);
}

} // namespace

namespace {

TEST_F(Scripts, DoLuaStringRunsTheGivenLengthAndNeverReadsPastTheText)
{
    struct Case {
        int length;
        const char* x;
        const char* y;
    };
    const Case cases[] = {{5, "1", "<nil>"}, {-1, "1", "2"}, {4000, "1", "2"}};
    for (const Case& c : cases) {
        Run("x = nil y = nil");
        mScript->DoLuaString("x = 1 y = 2", c.length);
        EXPECT_EQ(GlobalString("x"), c.x) << c.length;
        EXPECT_EQ(GlobalString("y"), c.y) << c.length;
    }
    EXPECT_EQ(lua_gettop(L), 0);
}

} // namespace
