#include "core/script/luabinding.h"
#include "core/script/luafunction.h"
#include "core/script/luamessagewrapper.h"
#include "core/script/luastackguard.h"
#include "core/script/luatable.h"
#include "core/script/luathread.h"
#include "core/script/messageapi.h"

#include "scripttestsupport.h"

#include <algorithm>

namespace {

std::string gRead;

void ReadTable(TLuaTable* table)
{
    gRead = table ? table->GetString("k", "absent").CStr() : "null";
}

const TLuaFunctionEntry kWrapperFunctions[] = {
    {"ReadTable", PushBound<ReadTable>},
};

class Wrappers : public TScriptTest {
protected:
    // Makes `expression`'s value, keeps it only in a weak table and pushes
    // it, so it lives exactly as long as something else holds it.
    void PushWeaklyHeld(const char* expression)
    {
        Run(("weak = setmetatable({}, {__mode = 'v'}) weak[1] = " + std::string(expression)).c_str());
        lua_pushstring(L, "weak");
        lua_rawget(L, LUA_GLOBALSINDEX);
        lua_rawgeti(L, -1, 1);
        lua_remove(L, -2);
    }
    bool WeakValueAlive()
    {
        Run("collectgarbage() alive = tostring(weak[1] ~= nil)");
        return GlobalString("alive") == "true";
    }
    void PushTable(const char* constructor)
    {
        std::string text = std::string("return ") + constructor;
        mScript->DoLuaString(text.c_str(), -1, 1);
    }
};

TEST_F(Wrappers, AnAnchoredValueLivesExactlyAsLongAsItsWrapper)
{
    for (const char* value : {"{}", "function() end", "coroutine.create(function() end)"}) {
        PushWeaklyHeld(value);
        auto wrapper = std::make_unique<TLuaObjectWrapper>(L);
        EXPECT_EQ(lua_gettop(L), 0) << value;
        EXPECT_TRUE(WeakValueAlive()) << value;
        wrapper->Push();
        lua_pushstring(L, "weak");
        lua_rawget(L, LUA_GLOBALSINDEX);
        lua_rawgeti(L, -1, 1);
        EXPECT_TRUE(lua_rawequal(L, -1, 1)) << value;
        lua_settop(L, 0);
        wrapper.reset();
        EXPECT_FALSE(WeakValueAlive()) << value;
    }
}

TEST_F(Wrappers, TableGettersReadFieldsWithDefaults)
{
    PushTable("{name = 'door', count = 3, numeric = '2.5', inner = {}, [1] = 7, [2] = {1, 2}, [3] = 'x'}");
    TLuaTable table(L);
    int top = lua_gettop(L);
    EXPECT_STREQ(table.GetString("name", "d").CStr(), "door");
    EXPECT_STREQ(table.GetString("count", "d").CStr(), "3");
    EXPECT_STREQ(table.GetString("inner", "d").CStr(), ""); // present, not text: not the default
    EXPECT_STREQ(table.GetString("missing", "d").CStr(), "d");
    EXPECT_STREQ(table.GetStringAt(1, "d").CStr(), "7");
    EXPECT_STREQ(table.GetStringAt(9, "d").CStr(), "d");
    EXPECT_EQ(table.GetNumber("count", -1), 3);
    EXPECT_EQ(table.GetNumber("numeric", -1), 2.5);
    EXPECT_EQ(table.GetNumber("name", -1), 0); // present, not a number
    EXPECT_EQ(table.GetNumber("missing", -1), -1);
    EXPECT_EQ(table.GetNumberAt(1, -1), 7);
    EXPECT_EQ(table.GetNumberAt(3, -1), 0);
    EXPECT_EQ(table.GetTableAt(1), nullptr);
    EXPECT_EQ(table.GetTableAt(9), nullptr);
    std::unique_ptr<TLuaTable> inner(table.GetTableAt(2));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetNumberAt(2, 0), 2);

    struct Case {
        double index;
        float expected[4];
    };
    const Case cases[] = {
        {2, {1, 2, 9, 9}}, // {1, 2} with defaults 9
        {1, {9, 9, 9, 9}}, // not a table
        {8, {9, 9, 9, 9}}, // missing
    };
    for (const Case& c : cases) {
        float values[4] = {9, 9, 9, 9};
        table.GetFloat4At(c.index, values);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(values[i], c.expected[i]) << c.index << " " << i;
    }
    EXPECT_TRUE(table.PushField("name"));
    EXPECT_FALSE(table.PushField("missing"));
    EXPECT_FALSE(table.PushIndex(4));
    EXPECT_EQ(lua_gettop(L), top + 1);
    lua_pop(L, 1);
    EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(Wrappers, TableGettersFollowIndexMetamethodsAndTolerateNonTables)
{
    PushTable("setmetatable({}, {__index = function(t, k) return 'via ' .. k end})");
    TLuaTable table(L);
    EXPECT_STREQ(table.GetString("key", "d").CStr(), "via key");
    lua_pushnumber(L, 5);
    TLuaTable number(L);
    EXPECT_STREQ(number.GetString("key", "d").CStr(), "d");
    EXPECT_EQ(number.GetNumberAt(1, 4), 4);
    // A userdata that answers fields through its metatable reads like a table.
    mScript->DoLuaString(
        "local u = newproxy(true) getmetatable(u).__index = function(u, k) return k .. '?' end "
        "return u",
        -1, 1);
    TLuaTable proxy(L);
    EXPECT_STREQ(proxy.GetString("name", "d").CStr(), "name?");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(Wrappers, CallingAnAnchoredFunction)
{
    Run("calls = 0 function Ok() calls = calls + 1 return 'done' end");
    Run("function Fails() error('bad') end");
    struct Case {
        const char* global;
        int status;
        const char* result; // tostring of the value left on the top; null: nothing left
    };
    const Case cases[] = {
        {"Ok", 0, "done"},
        {"Fails", LUA_ERRRUN, "nil"},
        {"calls", -1, nullptr},
    };
    for (const Case& c : cases) {
        ClearLog();
        lua_pushstring(L, c.global);
        lua_gettable(L, LUA_GLOBALSINDEX);
        TLuaFunction function(L);
        int top = lua_gettop(L);
        EXPECT_EQ(function.Call(), c.status) << c.global;
        if (!c.result) {
            EXPECT_EQ(lua_gettop(L), top);
            continue;
        }
        ASSERT_EQ(lua_gettop(L), top + 1) << c.global;
        EXPECT_STREQ(lua_isnil(L, -1) ? "nil" : lua_tostring(L, -1), c.result);
        lua_pop(L, 1);
    }
    auto messages = LogMessages();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(GlobalString("calls"), "1");

    ClearLog();
    lua_pushstring(L, "Fails");
    lua_gettable(L, LUA_GLOBALSINDEX);
    TLuaFunction fails(L);
    fails.Call();
    lua_pop(L, 1);
    messages = LogMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Lua error: [string \"function Fails() error('bad') end\"]:1: bad");
}

TEST_F(Wrappers, AThreadLivesWhileItsObjectDoes)
{
    auto thread = std::make_unique<TLuaThread>(L);
    ASSERT_NE(thread->GetThread(), nullptr);
    EXPECT_EQ(lua_gettop(L), 0);
    // A value on the thread's stack lives as long as the thread.
    PushWeaklyHeld("{}");
    lua_xmove(L, thread->GetThread(), 1);
    EXPECT_TRUE(WeakValueAlive());
    thread.reset();
    EXPECT_FALSE(WeakValueAlive());
}

// Engine objects may hold script values past the end of the thread or the
// state they came from; the sanitizers catch any use of freed memory.
TEST_F(Wrappers, ATableArgumentOfAThreadScriptOutlivesTheThread)
{
    RegisterLuaFunctions(L, kWrapperFunctions);
    std::unique_ptr<TScript> thread(mScript->NewThread());
    thread->DoLuaString("ReadTable({k = 'from the thread'})");
    EXPECT_EQ(gRead, "from the thread");
    thread.reset();
    lua_setgcthreshold(L, 0); // collects the thread
    Run("after = 'ran'");     // deletes the table wrapper the call left behind
    EXPECT_EQ(GlobalString("after"), "ran");
    EXPECT_TRUE(LogMessages().empty());
}

TEST_F(Wrappers, AnchorsOutlivingTheirStateReleaseNothing)
{
    InstallMessageMetatable(L);
    Run("t = {{5}} function f() return 1 end");
    lua_pushstring(L, "f");
    lua_rawget(L, LUA_GLOBALSINDEX);
    auto function = std::make_unique<TLuaFunction>(L);
    lua_pushstring(L, "t");
    lua_rawget(L, LUA_GLOBALSINDEX);
    auto table = std::make_unique<TLuaTable>(L);
    std::unique_ptr<TLuaTable> child(table->GetTableAt(1));
    ASSERT_NE(child, nullptr);
    PushLuaMessage(L, new TMessage(5, "queued", nullptr));
    auto queued = std::make_unique<TLuaMessageWrapper>(L);
    // A wrapper that is itself a script's message goes with the state.
    lua_pushstring(L, "held");
    lua_pushnil(L);
    PushLuaMessage(L, new TLuaMessageWrapper(L));
    lua_rawset(L, LUA_GLOBALSINDEX);
    std::unique_ptr<TScript> thread(mScript->NewThread());

    mScript.reset();
    EXPECT_EQ(function->GetState(), nullptr);
    EXPECT_EQ(function->Call(), -1);
    EXPECT_EQ(child->GetNumberAt(1, -1), -1);
    EXPECT_EQ(table->GetTableAt(1), nullptr);
    EXPECT_EQ(queued->GetScriptMessage(), nullptr);
    EXPECT_EQ(queued->GetType(), 5); // the copy stays
    EXPECT_STREQ(queued->GetText().CStr(), "queued");
    thread.reset();
    function.reset();
    child.reset();
    table.reset();
    queued.reset();
}

std::unique_ptr<TScript> gInner;
int gInnerFinalized = 0;

void CloseInner()
{
    gInner.reset();
}

void CountInnerFinalized()
{
    ++gInnerFinalized;
}

class TCountedMessage : public TMessage {
public:
    TCountedMessage() : TMessage(5, "owned by the state", nullptr) {}
    ~TCountedMessage() override { ++gInnerFinalized; }
};

// A state closed deep inside another state's calls (an effect giving way to
// a fresh one when a level asks for a hint from inside its protected calls)
// runs every finalizer as it closes, however deep the calls stand: what its
// userdata own goes with it, and engine code holding its values learns that
// it is gone. Past the deepest nesting the calls reach, the state closes
// after them.
TEST_F(Wrappers, AStateClosedDeepInsideAnotherStatesCallsLetsGoOfEverything)
{
    const TLuaFunctionEntry outer[] = {{"CloseInner", PushBound<CloseInner>}};
    RegisterLuaFunctions(L, outer);
    Run("function nest(n) if n == 0 then CloseInner() else pcall(nest, n - 1) end end");
    for (int depth = 150; depth <= 240; ++depth) {
        SCOPED_TRACE(depth);
        gInner = std::make_unique<TScript>();
        lua_State* S = gInner->GetState();
        InstallMessageMetatable(S);
        const TLuaFunctionEntry inner[] = {{"CountFinalized", PushBound<CountInnerFinalized>}};
        RegisterLuaFunctions(S, inner);
        lua_pushstring(S, "message");
        PushLuaMessage(S, new TCountedMessage());
        lua_rawset(S, LUA_GLOBALSINDEX);
        gInner->DoLuaString(
            "proxy = newproxy(true) getmetatable(proxy).__gc = function() CountFinalized() end "
            "function f() end");
        lua_pushstring(S, "f");
        lua_rawget(S, LUA_GLOBALSINDEX);
        TLuaFunction function(S);
        gInnerFinalized = 0;
        Run(TString::Format("nest(%d)", depth).CStr());
        gInner.reset();
        EXPECT_EQ(gInnerFinalized, 2) << "the script's finalizer and the message's";
        EXPECT_EQ(function.GetState(), nullptr);
    }
    EXPECT_TRUE(LogMessages().empty());
}

std::vector<std::unique_ptr<TScript>> gChain;

void CloseInChain(int k)
{
    if (k >= 0 && size_t(k) < gChain.size())
        gChain[size_t(k)].reset();
}

// Scripts each closed by a finalizer of the one before (each finalizer
// parsing a deeply nested text first): the chain goes only as deep as
// finalizers may nest, and the script whose finalizer finds no room is
// closed all the same. Engine code learns of every state that closed,
// that one's too.
TEST_F(Wrappers, ScriptsClosedByEachOthersFinalizersEachLetGo)
{
    constexpr int kScripts = 300;
    const std::string nested = "return " + std::string(190, '(') + "1" + std::string(190, ')');
    std::vector<std::unique_ptr<TLuaFunction>> held;
    for (int k = 0; k < kScripts; ++k) {
        auto script = std::make_unique<TScript>();
        lua_State* S = script->GetState();
        const TLuaFunctionEntry entries[] = {{"CloseInChain", PushBound<CloseInChain>}};
        RegisterLuaFunctions(S, entries);
        script->DoLuaString(("nested = '" + nested +
                             "' proxy = newproxy(true) getmetatable(proxy).__gc = function() "
                             "assert(loadstring(nested)) CloseInChain(" +
                             std::to_string(k + 1) + ") end function f() end")
                                .c_str());
        lua_pushstring(S, "f");
        lua_rawget(S, LUA_GLOBALSINDEX);
        held.push_back(std::make_unique<TLuaFunction>(S));
        gChain.push_back(std::move(script));
    }
    gChain[0].reset();
    const auto open = std::count_if(gChain.begin(), gChain.end(), [](const auto& s) { return s != nullptr; });
    EXPECT_GT(open, 0) << "the chain stops";
    for (int k = 0; k < kScripts; ++k)
        EXPECT_EQ(held[size_t(k)]->GetState() == nullptr, gChain[size_t(k)] == nullptr) << k;
    const std::vector<std::string> messages = LogMessages();
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_NE(messages.empty() ? std::string::npos : messages[0].find("C stack overflow"), std::string::npos);
    gChain.clear();
    for (const auto& function : held)
        EXPECT_EQ(function->GetState(), nullptr);
}

TEST_F(Wrappers, AnchoringIgnoresMetamethodsOnTables)
{
    Run("local tables = getmetatable({}) "
        "tables.__newindex = function() error('no writes here') end "
        "tables.__index = function() error('no reads here') end");
    lua_pushstring(L, "anchored");
    auto wrapper = std::make_unique<TLuaObjectWrapper>(L);
    wrapper->Push();
    EXPECT_STREQ(lua_tostring(L, -1), "anchored");
    lua_pop(L, 1);
    wrapper.reset();

    // A table's getters still follow "__index", protected: the error is
    // logged and the field reads as absent.
    lua_newtable(L);
    lua_pushstring(L, "k");
    lua_pushstring(L, "v");
    lua_rawset(L, -3);
    TLuaTable table(L);
    EXPECT_STREQ(table.GetString("k", "d").CStr(), "v");
    EXPECT_STREQ(table.GetString("missing", "d").CStr(), "d");
    EXPECT_EQ(lua_gettop(L), 0);
    auto messages = LogMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("ERROR: TLuaTable: reading a field failed: "), std::string::npos);
    EXPECT_NE(messages[0].find("no reads here"), std::string::npos);
}

TEST_F(Wrappers, StackGuardRestoresTheHeight)
{
    lua_pushnumber(L, 1);
    {
        TLuaStackGuard guard(L);
        lua_pushnumber(L, 2);
        lua_pushnumber(L, 3);
    }
    EXPECT_EQ(lua_gettop(L), 1);
    {
        TLuaStackGuard guard(L);
        lua_pop(L, 1);
    }
    EXPECT_EQ(lua_gettop(L), 1);
    EXPECT_TRUE(lua_isnil(L, 1)); // a lowered stack grows back with nils
}

} // namespace
