/*
 * Tests how engine messages live in a script state: PushLuaMessage boxes a TMessage pointer as
 * userdata carrying the metatable that InstallMessageMetatable registers, ToLuaMessage gets the
 * pointer back only from such a box, and that metatable's __gc deletes the message once.
 * TCountedMessage counts its deletions in gDestroyed, so each test can tell whether the collector,
 * a state close or an explicit __gc call freed a message. TLuaMessage anchors a message against
 * collection, and TLuaMessageWrapper holds it along with a copy of its type and text.
 */
#include "core/script/luabinding.h"
#include "core/script/luamessage.h"
#include "core/script/luamessagewrapper.h"
#include "core/script/messageapi.h"

#include "scripttestsupport.h"

namespace {

// Reset in SetUp, after the metatable is installed.
int gDestroyed = 0;

class TCountedMessage : public TMessage {
public:
    TCountedMessage(int type, const char* text) : TMessage(type, text, nullptr) {}
    ~TCountedMessage() override { ++gDestroyed; }
};

class Messages : public TScriptTest {
protected:
    void SetUp() override
    {
        TScriptTest::SetUp();
        // Must come before any push; in a state without it, pushed messages are no messages (see
        // the last test).
        InstallMessageMetatable(L);
        gDestroyed = 0;
    }
    void Collect() { Run("collectgarbage()"); }
};

TEST_F(Messages, OnlyMessageUserdataConvertsToAMessage)
{
    static int anything;
    struct Case {
        const char* what;
        void (*push)(lua_State* L);
    };
    const Case cases[] = {
        {"nil", [](lua_State* L) { lua_pushnil(L); }},
        {"number", [](lua_State* L) { lua_pushnumber(L, 1); }},
        {"table", [](lua_State* L) { lua_newtable(L); }},
        {"light userdata", [](lua_State* L) { lua_pushlightuserdata(L, &anything); }},
        {"plain userdata", [](lua_State* L) { lua_newuserdata(L, 16); }},
        {"boxed pointer with another metatable",
         [](lua_State* L) {
             lua_pushboxedpointer(L, &anything);
             lua_newtable(L);
             lua_setmetatable(L, -2);
         }},
    };
    for (const Case& c : cases) {
        c.push(L);
        EXPECT_EQ(ToLuaMessage(L, -1), nullptr) << c.what;
        lua_pop(L, 1);
    }
    // Index 30 lies above the top, so there is no value to convert.
    EXPECT_EQ(ToLuaMessage(L, 30), nullptr); // no value there

    auto* message = new TCountedMessage(3, "open");
    PushLuaMessage(L, message);
    EXPECT_EQ(ToLuaMessage(L, -1), message);
    lua_pop(L, 1);
}

TEST_F(Messages, ScriptsReadTypeAndNameOnly)
{
    PushLuaMessage(L, new TCountedMessage(7, "close"));
    lua_pushstring(L, "m");
    // Moves the name below the box so that lua_settable sets global m to the message.
    lua_insert(L, -2);
    lua_settable(L, LUA_GLOBALSINDEX);
    Run("t, n, o, k = m.type, m.name, tostring(m.other), tostring(m[1])");
    EXPECT_EQ(GlobalString("t"), "7");
    EXPECT_EQ(GlobalString("n"), "close");
    EXPECT_EQ(GlobalString("o"), "nil");
    EXPECT_EQ(GlobalString("k"), "nil");
}

TEST_F(Messages, TheCollectorDeletesAMessageOnceWhenUnreachable)
{
    PushLuaMessage(L, new TCountedMessage(1, "a"));
    // The anchor keeps the message reachable, so the first collection must not delete it; after
    // reset, one collection deletes it and a further one finds nothing more.
    auto anchor = std::make_unique<TLuaMessage>(L);
    int top = lua_gettop(L);
    ASSERT_NE(anchor->GetMessage(), nullptr);
    EXPECT_EQ(anchor->GetMessage()->GetType(), 1);
    EXPECT_EQ(lua_gettop(L), top);
    Collect();
    EXPECT_EQ(gDestroyed, 0);
    anchor.reset();
    Collect();
    EXPECT_EQ(gDestroyed, 1);
    Collect();
    EXPECT_EQ(gDestroyed, 1);

    // Still reachable at close: deleted by the close, once.
    PushLuaMessage(L, new TCountedMessage(2, "b"));
    lua_pushstring(L, "kept");
    lua_insert(L, -2);
    lua_settable(L, LUA_GLOBALSINDEX);
    // Closing the state finalizes the message still held by global kept.
    mScript.reset();
    EXPECT_EQ(gDestroyed, 2);
}

TEST_F(Messages, AMessageIsDeletedOnceWhoeverCallsItsCollector)
{
    PushLuaMessage(L, new TCountedMessage(4, "x"));
    lua_pushstring(L, "m");
    lua_insert(L, -2);
    lua_settable(L, LUA_GLOBALSINDEX);
    // A script gets neither the metatable nor its collector.
    Run("mt = tostring(getmetatable(m)) "
        "ok = tostring(pcall(function() getmetatable(m).__gc(m) end))");
    // getmetatable(m) answers false, so indexing its __gc raises and pcall answers false.
    EXPECT_EQ(GlobalString("mt"), "false");
    EXPECT_EQ(GlobalString("ok"), "false");
    EXPECT_EQ(gDestroyed, 0);

    // Called twice, the collector deletes once and leaves no message
    // behind in the box.
    lua_pushstring(L, kMessageMetatableKey);
    // Leaves the metatable and its __gc on the stack; both are popped after the loop.
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_pushstring(L, "__gc");
    lua_rawget(L, -2);
    for (int call = 0; call < 2; ++call) {
        // lua_pcall consumes the function, so each call gets a copy.
        lua_pushvalue(L, -1);
        lua_pushstring(L, "m");
        lua_rawget(L, LUA_GLOBALSINDEX);
        ASSERT_EQ(lua_pcall(L, 1, 0, 0), 0);
        EXPECT_EQ(gDestroyed, 1);
    }
    lua_pop(L, 2);
    lua_pushstring(L, "m");
    lua_rawget(L, LUA_GLOBALSINDEX);
    EXPECT_EQ(ToLuaMessage(L, -1), nullptr);
    lua_pop(L, 1);
    // The emptied box reads its fields as nil.
    Run("t = tostring(m.type)");
    EXPECT_EQ(GlobalString("t"), "nil");
    mScript.reset();
    EXPECT_EQ(gDestroyed, 1);
}

TEST_F(Messages, AWrapperCopiesTheMessageAndKeepsItAlive)
{
    auto* message = new TCountedMessage(4, "note");
    PushLuaMessage(L, message);
    // The wrapper takes the message from the top and pops it; while the wrapper lives, collections
    // leave the message alone.
    auto wrapper = std::make_unique<TLuaMessageWrapper>(L);
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_EQ(wrapper->GetType(), 4);
    EXPECT_STREQ(wrapper->GetText().CStr(), "note");
    EXPECT_EQ(wrapper->GetTarget(), nullptr);
    EXPECT_EQ(wrapper->GetScriptMessage(), message);
    Collect();
    EXPECT_EQ(gDestroyed, 0);
    wrapper.reset();
    Collect();
    EXPECT_EQ(gDestroyed, 1);

    lua_newtable(L);
    // A table is no message: the wrapper falls back to type 0 and empty text.
    TLuaMessageWrapper notAMessage(L);
    EXPECT_EQ(notAMessage.GetType(), 0);
    EXPECT_STREQ(notAMessage.GetText().CStr(), "");
    EXPECT_EQ(notAMessage.GetScriptMessage(), nullptr);
}

TEST_F(Messages, ClassIdentity)
{
    TMessage plain(0, "", nullptr);
    lua_pushnil(L);
    TLuaMessageWrapper wrapper(L);
    struct Case {
        const TMessage* message;
        TClassId id;
        bool expected;
    };
    // A wrapper is a kind of both classes; a plain message is a kind of its own class only.
    const Case cases[] = {
        {&plain, TMessage::GetClassId(), true},
        {&plain, TLuaMessageWrapper::GetClassId(), false},
        {&wrapper, TMessage::GetClassId(), true},
        {&wrapper, TLuaMessageWrapper::GetClassId(), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.message->IsKindOf(c.id), c.expected) << c.message->GetClassName().CStr();
    EXPECT_STREQ(plain.GetClassName().CStr(), "TMessage");
    EXPECT_STREQ(wrapper.GetClassName().CStr(), "TLuaMessageWrapper");
}

TEST_F(Messages, WithoutTheMetatableAPushedMessageIsNoMessage)
{
    lua_State* bare = lua_open();
    TMessage message(1, "x", nullptr); // never owned by the state: no metatable to delete it
    PushLuaMessage(bare, &message);
    EXPECT_EQ(ToLuaMessage(bare, -1), nullptr);
    PushLuaMessage(bare, nullptr);
    EXPECT_TRUE(lua_isnil(bare, -1));
    lua_close(bare);
}

} // namespace
