#include "core/script/luabinding.h"
#include "core/script/messageapi.h"

#include "hostilescripts.h"
#include "scripttestsupport.h"

#include <algorithm>
#include <stdexcept>

namespace {

std::string gCalls;

void Note(const std::string& text)
{
    gCalls += text;
}

std::string Quote(const TString& s)
{
    return std::string("'") + s.CStr() + "'";
}

void TakeTableString(TLuaTable* t, TString s)
{
    Note("table " + std::string(t ? "set" : "null") + " " + Quote(s));
}
TString Echo(TString s)
{
    Note("echo " + Quote(s));
    return s + "!";
}
void TakeStringIntInt(TString s, int a, int b)
{
    Note(Quote(s) + " " + std::to_string(a) + " " + std::to_string(b));
}
void TakeStringStringFloat(TString a, TString b, float f)
{
    Note(Quote(a) + " " + Quote(b) + " " + std::to_string(f));
}
bool TakeStringBool(TString s, bool b)
{
    Note(Quote(s) + (b ? " true" : " false"));
    return b;
}
void TakeMessage(TMessage* message)
{
    Note(message ? "message " + std::to_string(message->GetType()) : "message null");
}
TMessage* MakeMessage(int type, TString text)
{
    return new TMessage(type, text, nullptr);
}
unsigned MaxUnsigned()
{
    return 4294967295u;
}
void Throw(TString what)
{
    throw std::runtime_error(what.CStr());
}

// Keeps the function it is given, as a button keeps its action.
std::unique_ptr<TLuaFunction> gKept;
void Keep(TString name, std::unique_ptr<TLuaFunction> function)
{
    Note(Quote(name) + (function ? " function" : " null"));
    if (name == "keep")
        gKept = std::move(function);
}

class TCounter {
public:
    int Add(int n)
    {
        mTotal += n;
        return mTotal;
    }
    TString Name() const { return "counter"; }
    int PushTwo(lua_State* L)
    {
        lua_pushnumber(L, 1);
        lua_pushnumber(L, 2);
        return 2;
    }
    // Suspends the calling coroutine with its argument; the values it is
    // resumed with become the call's results.
    int Wait(lua_State* L)
    {
        lua_settop(L, 1);
        return lua_yield(L, 1);
    }
    int mTotal = 0;
};

const TLuaFunctionEntry kFunctions[] = {
    {"TakeTableString", PushBound<TakeTableString>},
    {"Echo", PushBound<Echo>},
    {"TakeStringIntInt", PushBound<TakeStringIntInt>},
    {"TakeStringStringFloat", PushBound<TakeStringStringFloat>},
    {"TakeStringBool", PushBound<TakeStringBool>},
    {"TakeMessage", PushBound<TakeMessage>},
    {"MakeMessage", PushBound<MakeMessage>},
    {"MaxUnsigned", PushBound<MaxUnsigned>},
    {"Throw", PushBound<Throw>},
    {"Keep", PushBound<Keep>},
};

const TLuaMemberEntry<TCounter> kCounterMembers[] = {
    {"Add", PushBoundMember<&TCounter::Add>},
    {"Name", PushBoundMember<&TCounter::Name>},
    {"PushTwo", PushBoundRawMember<TCounter, &TCounter::PushTwo>},
    {"Wait", PushBoundRawMember<TCounter, &TCounter::Wait>},
};

class Binding : public TScriptTest {
protected:
    void SetUp() override
    {
        TScriptTest::SetUp();
        InstallMessageMetatable(L);
        RegisterLuaFunctions(L, kFunctions);
        RegisterLuaMembers<TCounter>(L, &mCounter, kCounterMembers);
        gCalls.clear();
    }
    void TearDown() override
    {
        gKept.reset();
        TScriptTest::TearDown();
    }
    TCounter mCounter;
};

TEST_F(Binding, ArgumentsConvertWithoutRaising)
{
    struct Case {
        const char* call;
        const char* recorded;
    };
    const Case cases[] = {
        {"TakeStringIntInt()", "'' 0 0"},
        {"TakeStringIntInt(12, '7', 2.9)", "'12' 7 2"},
        {"TakeStringIntInt({}, -2.9, 'x')", "'' -2 0"},
        {"TakeStringIntInt(nil, 1e300, -1e300)", "'' 2147483647 -2147483648"},
        {"TakeStringIntInt(L\"wide\", true, print)", "'' 0 0"},
        {"TakeStringStringFloat('a', 3, 0.5)", "'a' '3' 0.500000"},
        {"TakeStringStringFloat()", "'' '' 0.000000"},
        {"TakeStringBool('s', 0)", "'s' true"},
        {"TakeStringBool('s')", "'s' false"},
        {"TakeStringBool('s', nil, 'extra', 'ignored')", "'s' false"},
        {"TakeTableString({}, 'x')", "table set 'x'"},
        {"TakeTableString(5)", "table set ''"},
        {"TakeMessage()", "message null"},
        {"TakeMessage(4)", "message null"},
        {"TakeMessage({})", "message null"},
        {"TakeMessage(MakeMessage(9, 'm'))", "message 9"},
    };
    for (const Case& c : cases) {
        gCalls.clear();
        int top = lua_gettop(L);
        Run(c.call);
        EXPECT_EQ(gCalls, c.recorded) << c.call;
        EXPECT_EQ(lua_gettop(L), top) << c.call;
    }
    EXPECT_TRUE(LogMessages().empty());
}

TEST_F(Binding, ResultsArePushedByType)
{
    struct Case {
        const char* expression;
        const char* text; // tostring of the results, joined by ","
    };
    const Case cases[] = {
        {"Echo(5)", "5!"},
        {"TakeStringBool('x', 1)", "true"},
        {"MaxUnsigned()", "4294967295"},
        {"Add(2), Add(3)", "2,5"},
        {"Name()", "counter"},
        {"PushTwo('ignored')", "1,2"},
        {"TakeStringIntInt()", ""},
        {"MakeMessage(3, 'hello').name, MakeMessage(3, 'x').type", "hello,3"},
    };
    for (const Case& c : cases) {
        mCounter.mTotal = 0;
        std::string text = std::string("local r = {") + c.expression +
                           "} local s = {} for i = 1, table.getn(r) do s[i] = tostring(r[i]) end "
                           "result = table.concat(s, ',')";
        Run(text.c_str());
        EXPECT_EQ(GlobalString("result"), c.text) << c.expression;
    }
}

TEST_F(Binding, MembersOfARevokedObjectRefuseWhereverScriptsKeptThem)
{
    TScript other;
    RegisterLuaMembers<TCounter>(other.GetState(), &mCounter, kCounterMembers);
    Run("keptAdd = Add keptTwo = PushTwo keptAdd(2)");
    ASSERT_EQ(mCounter.mTotal, 2);
    RevokeLuaMembers(&mCounter);
    // Under its own name, kept under another, in another state: nothing
    // runs and nothing comes back. Free functions are nobody's.
    Run("a = Add(5) b = keptAdd(5) c = table.getn({keptTwo()}) d = Echo('x')");
    other.DoLuaString("Add(5)");
    EXPECT_EQ(mCounter.mTotal, 2);
    EXPECT_EQ(GlobalString("a"), "<nil>");
    EXPECT_EQ(GlobalString("b"), "<nil>");
    EXPECT_EQ(GlobalString("c"), "0");
    EXPECT_EQ(GlobalString("d"), "x!");
    const std::vector<std::string> log = LogMessages();
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "ERROR: a script called an engine function whose object is gone; nothing done"),
              log.end());
    // Bound again, the new closures answer; the kept ones stay refused.
    RegisterLuaMembers<TCounter>(L, &mCounter, kCounterMembers);
    Run("a = Add(1) b = keptAdd(1)");
    EXPECT_EQ(GlobalString("a"), "3");
    EXPECT_EQ(GlobalString("b"), "<nil>");

    // A closing state runs its finalizers with every member refused: its
    // owner is going, and the object may be part way through too.
    TCounter closing;
    auto script = std::make_unique<TScript>();
    RegisterLuaMembers<TCounter>(script->GetState(), &closing, kCounterMembers);
    script->DoLuaString("k = newproxy(true) getmetatable(k).__gc = function() Add(1) end");
    script.reset();
    EXPECT_EQ(closing.mTotal, 0);
}

TEST_F(Binding, AnExceptionBelowABoundFunctionBecomesAScriptError)
{
    Run("ok, message = pcall(Throw, 'broken')");
    EXPECT_EQ(GlobalString("ok"), "<nil>"); // false reads as no string
    EXPECT_NE(GlobalString("message").find("broken"), std::string::npos);
    Run("after = 1");
    EXPECT_EQ(GlobalString("after"), "1");
}

TEST_F(Binding, RegisteringANameAgainReplacesTheFunction)
{
    lua_pushstring(L, "Echo");
    PushLuaFunction(L, &MaxUnsigned);
    lua_settable(L, LUA_GLOBALSINDEX);
    Run("result = Echo('x')");
    EXPECT_EQ(GlobalString("result"), "4294967295");
}

// The globals the engine registers, lends and takes back are its own
// entries: handlers a script gave its globals (or every table) have no say
// in them, never run for them and cannot stop them.
TEST_F(Binding, EngineGlobalsAreStoredPastTheScriptsHandlers)
{
    for (const hmtest::THostileScript& hostile :
         {hmtest::kReadOnlyGlobals, hmtest::kYieldingGlobals, hmtest::kHostileTables}) {
        SCOPED_TRACE(hostile.name);
        mScript = std::make_unique<TScript>();
        L = mScript->GetState();
        ClearLog();
        Run(hmtest::Hostile(hostile, {"Echo", "Lent"}).c_str());
        RegisterLuaFunctions(L, kFunctions);
        PushLuaFunction(L, &MaxUnsigned);
        SetLuaGlobal(L, "Lent");
        Run("rawset(_G, 'result', Echo('x') .. Lent())");
        EXPECT_EQ(GlobalString("result"), "x!4294967295");
        // Taken back, then taken back again when it is gone already.
        for (int i = 0; i < 2; ++i) {
            lua_pushnil(L);
            SetLuaGlobal(L, "Lent");
            EXPECT_EQ(GlobalString("Lent"), "<nil>");
        }
        EXPECT_EQ(lua_gettop(L), 0);
        for (const std::string& message : LogMessages())
            EXPECT_EQ(message.find(hostile.error), std::string::npos) << message;
    }
}

TEST_F(Binding, StringConversionsAtTheEdges)
{
    lua_pushnumber(L, 12);
    EXPECT_STREQ(LuaToString(L, -1).CStr(), "12");
    EXPECT_EQ(lua_type(L, -1), LUA_TSTRING); // converted in its slot
    static const unsigned short kWide[] = {'w', 0};
    lua_pushwstring(L, kWide);
    EXPECT_STREQ(LuaToString(L, -1).CStr(), "");
    EXPECT_STREQ(LuaToString(L, 40).CStr(), ""); // past the top
    PushLuaString(L, TString());
    EXPECT_STREQ(lua_tostring(L, -1), "");
    lua_pop(L, 3);
}

TEST_F(Binding, TableArgumentsAreOwnedByTheScriptUntilItsNextRun)
{
    lua_newtable(L);
    lua_pushstring(L, "k");
    lua_pushstring(L, "v");
    lua_settable(L, -3);
    TLuaTable* table = ToLuaTable(L, -1);
    lua_pop(L, 1);
    ASSERT_NE(table, nullptr);
    EXPECT_STREQ(table->GetString("k", "d").CStr(), "v");
    // The next run deletes it; the sanitizer catches a leak or double free.
    Run("x = 1");

    lua_State* bare = lua_open();
    lua_pushnumber(bare, 1);
    EXPECT_EQ(ToLuaTable(bare, -1), nullptr);
    lua_close(bare);
    auto messages = LogMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "ERROR: ToLuaTable: no script owns this state; the table argument is dropped");
}

TEST_F(Binding, TableArgumentsGoToTheStatesOwnerWhateverTheScriptGlobalHolds)
{
    // _SCRIPT is a global like any other: a script may read it, overwrite
    // it, or point it at another engine object it can reach. The engine's
    // own record of the owner is out of its reach.
    Run("gSeen = type(_SCRIPT)");
    EXPECT_EQ(GlobalString("gSeen"), "userdata");
    auto elsewhere = std::make_unique<int>(0);
    lua_pushlightuserdata(L, elsewhere.get());
    SetLuaGlobal(L, "gElsewhere");
    for (const char* value : {"nil", "{}", "'text'", "gElsewhere"}) {
        SCOPED_TRACE(value);
        gCalls.clear();
        Run((std::string("_SCRIPT = ") + value + " TakeTableString({}, 's')").c_str());
        EXPECT_EQ(gCalls, "table set 's'");
    }
    // This script deletes them at its next run (the sanitizer would see a
    // leak or a stray delete).
    Run("x = 1");
}

TEST_F(Binding, AFunctionArgumentOwnedByTheCalleeOutlivesLaterRuns)
{
    Run("weak = setmetatable({}, {__mode = 'v'})\n"
        "function kept() return 'still here' end\n"
        "weak.kept = kept\n"
        "weak.dropped = function() end\n"
        "Keep('keep', kept) Keep('drop', weak.dropped) Keep('none', 12)\n"
        "kept = nil");
    EXPECT_EQ(gCalls, "'keep' function'drop' function'none' null");
    // Pending wrappers go at the next run; this one is the callee's.
    Run("collectgarbage() collectgarbage()");
    ASSERT_NE(gKept, nullptr);
    EXPECT_EQ(gKept->Call(), 0);
    EXPECT_STREQ(lua_tostring(L, -1), "still here");
    lua_pop(L, 1);
    Run("gone = tostring(weak.dropped == nil)");
    EXPECT_EQ(GlobalString("gone"), "true");
    gKept.reset();
    Run("collectgarbage() released = tostring(weak.kept == nil)");
    EXPECT_EQ(GlobalString("released"), "true");
}

TEST_F(Binding, ARawMemberMayYieldItsCoroutineAndReturnTheResumeValues)
{
    Run("return function() got = table.concat({Wait('out')}, ',') end");
    ASSERT_TRUE(mScript->IsSuspended());
    lua_pushstring(L, "a");
    lua_pushstring(L, "b");
    EXPECT_EQ(mScript->Resume(2), 0);
    EXPECT_FALSE(mScript->IsSuspended());
    EXPECT_EQ(GlobalString("got"), "a,b");
    // Outside a coroutine the yield is a script error, not a crash.
    ClearLog();
    Run("Wait('x')");
    auto messages = LogMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages[0].find("attempt to yield"), std::string::npos) << messages[0];
}

} // namespace
