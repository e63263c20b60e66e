#include "core/script/protectedcall.h"

#include "hostilescripts.h"
#include "scripttestsupport.h"

#include <stdexcept>

namespace {

class ProtectedCall : public TScriptTest {};

TEST_F(ProtectedCall, ArgumentsGoInAndResultsComeOutAdjusted)
{
    lua_pushstring(L, "below");
    lua_pushnumber(L, 2);
    lua_pushnumber(L, 3);
    const auto sum = [](lua_State* S) {
        lua_pushnumber(S, lua_tonumber(S, 1) + lua_tonumber(S, 2));
        lua_pushnumber(S, lua_gettop(S));
        return 2;
    };
    EXPECT_EQ(RunProtected(L, "sum", 2, 1, sum), 0);
    ASSERT_EQ(lua_gettop(L), 2);
    EXPECT_EQ(lua_tonumber(L, 2), 5);
    lua_pushnumber(L, 1);
    lua_pushnumber(L, 1);
    EXPECT_EQ(RunProtected(L, "sum", 2, LUA_MULTRET, sum), 0);
    ASSERT_EQ(lua_gettop(L), 4);
    EXPECT_EQ(lua_tonumber(L, 3), 2);
    EXPECT_EQ(lua_tonumber(L, 4), 3) << "the body saw its two arguments and its result";
    // A body answering nothing leaves nothing.
    int ran = 0;
    EXPECT_EQ(RunProtected(L, "count", 0, 0, [&](lua_State*) { ++ran; }), 0);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(lua_gettop(L), 4);
    EXPECT_STREQ(lua_tostring(L, 1), "below");
    EXPECT_TRUE(LogMessages().empty());
}

// A failure takes the arguments away, pushes nothing and is reported: to
// _ALERT, or logged under the engine's name for what failed when _ALERT is
// no function or fails too.
TEST_F(ProtectedCall, AFailureIsReportedAndLeavesTheStackAsBeforeTheArguments)
{
    struct Case {
        const char* setup;
        const char* error; // script text whose value the body raises
        const char* logged;
    };
    const Case cases[] = {
        {"", "'boom'", "Lua error: boom"},
        {"", "{}", "Lua error: (error value of type table)"},
        {"_ALERT = nil", "'boom'", "ERROR: the action: boom"},
        {"_ALERT = 5", "12", "ERROR: the action: 12"},
        {hmtest::kRaisingAlert, "'boom'", "ERROR: the action: boom"},
        {"function _ALERT() coroutine.yield() end", "'boom'", "ERROR: the action: boom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup);
        mScript = std::make_unique<TScript>();
        L = mScript->GetState();
        Run(c.setup);
        Run((std::string("gError = ") + c.error).c_str());
        ClearLog();
        lua_pushstring(L, "below");
        lua_pushstring(L, "argument");
        const int status = RunProtected(L, "the action", 1, 1, [](lua_State* S) {
            lua_pushstring(S, "gError");
            lua_rawget(S, LUA_GLOBALSINDEX);
            lua_error(S);
        });
        EXPECT_EQ(status, LUA_ERRRUN);
        ASSERT_EQ(lua_gettop(L), 1);
        EXPECT_STREQ(lua_tostring(L, 1), "below");
        lua_settop(L, 0);
        EXPECT_EQ(LogMessages(), std::vector<std::string>{c.logged});
    }
}

// What unwinds the body: the destructors of its locals run, and an engine
// exception or a yield becomes a reported error.
TEST_F(ProtectedCall, TheBodyUnwindsCleanlyWhateverEndsIt)
{
    struct TCount {
        int& count;
        ~TCount() { ++count; }
    };
    int destroyed = 0;
    EXPECT_EQ(RunProtected(L, "raises", 0, 0,
                           [&](lua_State* S) {
                               TCount count{destroyed};
                               luaL_error(S, "raised");
                           }),
              LUA_ERRRUN);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(RunProtected(L, "throws", 0, 0,
                           [&](lua_State*) {
                               TCount count{destroyed};
                               throw std::runtime_error("thrown");
                           }),
              LUA_ERRRUN);
    EXPECT_EQ(destroyed, 2);
    Run(hmtest::kYieldingGlobals.text);
    ClearLog();
    EXPECT_EQ(RunProtected(L, "yields", 0, 0,
                           [](lua_State* S) {
                               lua_pushstring(S, "absent");
                               lua_gettable(S, LUA_GLOBALSINDEX);
                           }),
              LUA_ERRRUN);
    EXPECT_EQ(lua_gettop(L), 0);
    const std::vector<std::string> messages = LogMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(hmtest::kYieldingGlobals.error), std::string::npos) << messages[0];
    ClearLog();
    RunProtected(L, "throws", 0, 0, [](lua_State*) { throw std::runtime_error("thrown"); });
    EXPECT_EQ(LogMessages(), std::vector<std::string>{"Lua error: engine exception: thrown"});
}

// A global is read as scripts read it: through "__index", which may also
// refuse.
TEST_F(ProtectedCall, AScriptGlobalIsReadAsScriptsReadIt)
{
    Run("plain = 'plain' setmetatable(_G, {__index = function(t, k) "
        "if k == 'served' then return 'served' end error('refused ' .. k) end})");
    for (const char* name : {"plain", "served"}) {
        ASSERT_TRUE(PushScriptGlobal(L, name, "reading")) << name;
        EXPECT_STREQ(lua_tostring(L, -1), name);
        lua_pop(L, 1);
    }
    EXPECT_TRUE(LogMessages().empty());
    EXPECT_FALSE(PushScriptGlobal(L, "other", "reading"));
    EXPECT_EQ(lua_gettop(L), 0);
    const std::vector<std::string> messages = LogMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("refused other"), std::string::npos) << messages[0];
}

TEST_F(ProtectedCall, ScriptTextRunsAndReportsItsFailures)
{
    struct Case {
        const char* setup;
        const char* text;
        int status;
        const char* logged; // what the message holds; null: nothing logged
    };
    const Case cases[] = {
        {"", "ran = 'yes'", 0, nullptr},
        {"", "x = = 1", LUA_ERRSYNTAX, "Lua error: [string \"chunk\"]:1: "},
        {"", "error('failed', 0)", LUA_ERRRUN, "Lua error: failed"},
        {hmtest::kRaisingAlert, "error('failed', 0)", LUA_ERRRUN, "ERROR: chunk: failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        mScript = std::make_unique<TScript>();
        L = mScript->GetState();
        Run(c.setup);
        ClearLog();
        lua_pushstring(L, "below");
        const std::string text = c.text;
        EXPECT_EQ(RunScriptText(L, text.data(), text.size(), "chunk"), c.status);
        EXPECT_EQ(lua_gettop(L), 1);
        lua_settop(L, 0);
        const std::vector<std::string> messages = LogMessages();
        if (!c.logged) {
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(GlobalString("ran"), "yes");
            continue;
        }
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].rfind(c.logged, 0), 0u) << messages[0];
    }
}

// A finalizer runs wherever a collection falls due, under no protected call
// of the engine's, in the main script, a coroutine or a thread script; its
// error is reported as every other script error is: to _ALERT when that is
// a function that takes it, else logged under "finalizer".
TEST_F(ProtectedCall, AFinalizersErrorIsReportedAsEveryScriptErrorIs)
{
    struct Case {
        std::string alert;
        const char* finalizer; // the body of the failing __gc
        const char* error;     // what the logged message holds
    };
    std::vector<Case> cases;
    for (const hmtest::THostileAlert& alert : hmtest::kHostileAlerts)
        cases.push_back({alert.text, "error('boom', 0)", "boom"});
    cases.push_back({"_ALERT = 'no function'", "error('boom', 0)", "boom"});
    cases.push_back({"_ALERT = nil", "coroutine.yield()", "attempt to yield"});
    cases.push_back({hmtest::kRaisingAlert, "coroutine.yield()", "attempt to yield"});
    const std::string garbage = "local p = newproxy(true) getmetatable(p).__gc = function() %s end "
                                "p = nil collectgarbage() gAfter = 'ran on'";
    enum EPlace { kMain, kCoroutine, kThread };
    for (const Case& c : cases) {
        for (EPlace place : {kMain, kCoroutine, kThread}) {
            SCOPED_TRACE(c.alert + " / " + c.finalizer + " / place " + std::to_string(int(place)));
            mScript = std::make_unique<TScript>();
            L = mScript->GetState();
            // A thread script opens the engine's functions, _ALERT among
            // them, in the globals it shares.
            std::unique_ptr<TScript> thread(place == kThread ? mScript->NewThread() : nullptr);
            Run(c.alert.c_str());
            ClearLog();
            std::string text = garbage;
            text.replace(text.find("%s"), 2, c.finalizer);
            if (place == kMain)
                Run(text.c_str());
            else if (place == kCoroutine)
                Run(("return function() " + text + " end").c_str());
            else
                thread->DoLuaString(text.c_str());
            EXPECT_EQ(GlobalString("gAfter"), "ran on");
            const std::vector<std::string> messages = LogMessages();
            EXPECT_EQ(messages.size(), 1u) << ::testing::PrintToString(messages);
            if (messages.empty())
                continue;
            EXPECT_EQ(messages[0].rfind("ERROR: finalizer: ", 0), 0u) << messages[0];
            EXPECT_NE(messages[0].find(c.error), std::string::npos) << messages[0];
        }
    }

    // An _ALERT that takes the report gets it once, and nothing is logged;
    // without one of the script's own, the engine's logs it.
    Run("gAlerts = {} function _ALERT(m) table.insert(gAlerts, m) end");
    ClearLog();
    Run("getmetatable(newproxy(true)).__gc = function() error('boom', 0) end collectgarbage() "
        "gAlerts = table.concat(gAlerts, '|')");
    EXPECT_EQ(GlobalString("gAlerts"), "boom");
    EXPECT_TRUE(LogMessages().empty());
    mScript = std::make_unique<TScript>();
    L = mScript->GetState();
    Run("getmetatable(newproxy(true)).__gc = function() error('boom', 0) end collectgarbage()");
    EXPECT_EQ(LogMessages(), std::vector<std::string>{"Lua error: boom"});
}

} // namespace
