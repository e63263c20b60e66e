// The embedding extensions and the auxiliary library as the engine uses
// them: stack growth, table lengths, boxed pointers, wide strings, per-type
// metatables, string buffers, file loading and error reporting.
#include "auxlib.h"
#include "lua.h"
#include "lualib.h"
#include "scriptfile.h"

#include "core/script/lua/src/gc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Each test gets a fresh state with the base, string and table libraries opened. The destructor
// closes the state, so tests may leave values on the stack.
class AuxLib : public testing::Test {
protected:
    AuxLib() : mL(lua_open())
    {
        luaopen_base(mL);
        luaopen_string(mL);
        luaopen_table(mL);
    }
    ~AuxLib() override { lua_close(mL); }

    // Runs source; answers "" or the error message.
    std::string Run(const char* source)
    {
        // Because of ||, a failed load skips the call. Either failure leaves one message on top,
        // and that message is popped. On success the single requested result stays on top, so
        // tests can read it with lua_tonumber(mL, -1).
        if (luaL_loadbuffer(mL, source, std::strlen(source), "=test") != 0 || lua_pcall(mL, 0, 1, 0) != 0) {
            // A non-string error value gives "?", so std::string is never built from a null
            // pointer.
            std::string msg = lua_tostring(mL, -1) ? lua_tostring(mL, -1) : "?";
            lua_pop(mL, 1);
            return msg;
        }
        return "";
    }
    // Calls f under a protected call; answers "" or the error message.
    std::string Call(lua_CFunction f)
    {
        lua_pushcfunction(mL, f);
        if (lua_pcall(mL, 0, 0, 0) == 0)
            return "";
        // Unlike Run, this assumes the error value is a string. Nothing is left on the stack
        // whether the call succeeds or fails.
        std::string msg = lua_tostring(mL, -1);
        lua_pop(mL, 1);
        return msg;
    }

    lua_State* mL;
};

TEST_F(AuxLib, TenThousandPushesInACFunctionUnderCollectionStress)
{
    // The stress switch takes no state, so it is turned off before the ASSERT below. That way an
    // early return cannot leave it on for later tests.
    lua::luaC_setstress(true);
    lua_pushcfunction(mL, [](lua_State* L) {
        // Each pass pushes a number and a string, then pops the string, so the stack gains one
        // value per pass. After 10000 passes the top is 10000, and slot k holds k-1, so slot 9999
        // holds 9998.
        for (int i = 0; i < 10000; i++) {
            lua_pushnumber(L, i);
            lua_pushstring(L, "s");
            lua_pop(L, 1);
        }
        // Both checks are folded into one number, so the outcome crosses lua_pcall as a single
        // result.
        lua_pushnumber(L, lua_gettop(L) == 10000 && lua_tonumber(L, 9999) == 9998 ? 1 : 0);
        return 1;
    });
    int status = lua_pcall(mL, 0, 1, 0);
    lua::luaC_setstress(false);
    ASSERT_EQ(status, 0) << lua_tostring(mL, -1);
    EXPECT_EQ(lua_tonumber(mL, -1), 1);
}

TEST_F(AuxLib, TableLength)
{
    // The expected lengths follow these rules. A numeric n wins ({1, 2, 3, n = 10} gives 10). A
    // non-number n is ignored ('5' gives 2). A fractional n drops its fraction (2.9 gives 2).
    // Otherwise the largest positive key counts ([7] = true gives 7, and [-3] is ignored next to
    // [100]).
    const struct {
        const char* table;
        int length;
    } cases[] = {
        {"{1, 2, 3, n = 10}", 10}, {"{1, 2, nil, [7] = true}", 7},
        {"{1, 2, n = '5'}", 2},    {"{}", 0},
        {"{n = 2.9}", 2},          {"{[2.5] = 1, [1] = 1}", 2},
        {"{x = 1, y = 2}", 0},     {"{[100] = 1, [-3] = 1}", 100},
    };
    for (const auto& c : cases) {
        // Each case reassigns the global t, then reads it back through LUA_GLOBALSINDEX, which
        // leaves it at index -1.
        std::string src = std::string("t = ") + c.table;
        ASSERT_EQ(Run(src.c_str()), "");
        lua_pushstring(mL, "t");
        lua_gettable(mL, LUA_GLOBALSINDEX);
        EXPECT_EQ(lua_tablelength(mL, -1), c.length) << c.table;
        lua_pop(mL, 1);
    }
    // A string, a number and slot 50 (above the top) each answer 0 rather than raising an error.
    lua_pushstring(mL, "not a table");
    lua_pushnumber(mL, 4);
    EXPECT_EQ(lua_tablelength(mL, -1), 0);
    EXPECT_EQ(lua_tablelength(mL, -2), 0);
    EXPECT_EQ(lua_tablelength(mL, 50), 0);
    lua_pop(mL, 2);
    // Through a registry entry read by index.
    lua_newtable(mL);
    lua_pushnumber(mL, 1);
    lua_rawseti(mL, -2, 3);
    // lua_rawseti pops the table into registry key 5, which leaves the stack empty for the
    // pseudo-index read below.
    lua_rawseti(mL, LUA_REGISTRYINDEX, 5);
    // The test expects this pseudo-index to reach the table just stored under registry key 5,
    // whose only entry is at key 3.
    EXPECT_EQ(lua_tablelength(mL, -40005), 3);
}

TEST_F(AuxLib, BoxedPointersAndUserdataBlocks)
{
    int target = 0;
    // The pointer is boxed in a full userdata. lua_touserdata hands back the pointer itself, and
    // the value carries the shared userdata type metatable.
    lua_pushboxedpointer(mL, &target);
    EXPECT_EQ(lua_type(mL, -1), LUA_TUSERDATA);
    EXPECT_EQ(lua_touserdata(mL, -1), &target);
    lua_pushtypemetatable(mL, LUA_TUSERDATA);
    ASSERT_TRUE(lua_getmetatable(mL, -2));
    EXPECT_TRUE(lua_rawequal(mL, -1, -2));
    lua_pop(mL, 2);
    void* block = lua_newuserdata(mL, 3);
    EXPECT_EQ(lua_touserdata(mL, -1), block);
    // Clearing the stack drops the last references, so the zero threshold collects both userdata
    // at once.
    lua_settop(mL, 0);
    lua_setgcthreshold(mL, 0); // frees both with their sizes
}

TEST_F(AuxLib, WideStringsThroughTheInterface)
{
    const unsigned short text[] = {'w', 0x0416, 0};
    // Units are counted up to the terminating 0: 'w' and 0x0416 give 2.
    EXPECT_EQ(lua_wstrlen(text), 2u);
    lua_pushwstring(mL, text);
    EXPECT_EQ(lua_type(mL, -1), LUA_TWSTRING);
    // For a wide string, lua_strlen counts 16-bit units, not bytes.
    EXPECT_EQ(lua_strlen(mL, -1), 2u);
    // A null pointer pushes nil instead of a string.
    lua_pushwstring(mL, nullptr);
    EXPECT_TRUE(lua_isnil(mL, -1));
    lua_pushnumber(mL, 0.5);
    // The number is converted in its slot, the same way lua_tostring converts numbers. Afterwards
    // the slot's type is LUA_TWSTRING.
    const unsigned short* w = lua_towstring(mL, -1);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(w)), u"0.5");
    EXPECT_EQ(lua_type(mL, -1), LUA_TWSTRING);
    lua_pushstring(mL, "0.5");
    lua_newtable(mL);
    // A narrow string is not converted. The table is not either. Index -6 lies below the five
    // values on the stack, and 99 lies above them; all four give null.
    EXPECT_EQ(lua_towstring(mL, -1), nullptr);
    EXPECT_EQ(lua_towstring(mL, -2), nullptr);
    EXPECT_EQ(lua_towstring(mL, -6), nullptr);
    EXPECT_EQ(lua_towstring(mL, 99), nullptr);
}

TEST_F(AuxLib, PerTypeMetatablesInTheRegistry)
{
    const char* names[] = {"_boolean",  "_lightuserdata", "_number", "_string", "_table",
                           "_function", "_userdata",      "_thread", "_wstring"};
    // Tag t reads names[t - 1], so this expects type tags 1 to 9 to run from boolean to wstring.
    // Each table found under the registry key must be the same table lua_pushtypemetatable pushes.
    for (int tag = 1; tag <= 9; tag++) {
        lua_pushstring(mL, names[tag - 1]);
        lua_rawget(mL, LUA_REGISTRYINDEX);
        lua_pushtypemetatable(mL, tag);
        EXPECT_EQ(lua_type(mL, -1), LUA_TTABLE) << tag;
        EXPECT_TRUE(lua_rawequal(mL, -1, -2)) << names[tag - 1];
        lua_pop(mL, 2);
    }
    // The string table is the metatable of strings.
    lua_pushstring(mL, "");
    // Strings come with a metatable, and it is expected to be the global string library table.
    ASSERT_TRUE(lua_getmetatable(mL, -1));
    lua_pushstring(mL, "string");
    lua_gettable(mL, LUA_GLOBALSINDEX);
    EXPECT_TRUE(lua_rawequal(mL, -1, -2));
    lua_settop(mL, 0);
    // Setting: a table replaces the metatable, anything else is only popped.
    lua_newtable(mL);
    lua_pushstring(mL, "answer");
    lua_pushnumber(mL, 42);
    lua_rawset(mL, -3);
    // This pops the table and installs it for booleans. The next call is given a number, which is
    // only popped, so the table stays. That is why the stack is empty and b.answer gives 42.
    lua_settypemetatable(mL, LUA_TBOOLEAN);
    lua_pushnumber(mL, 1);
    lua_settypemetatable(mL, LUA_TBOOLEAN);
    EXPECT_EQ(lua_gettop(mL), 0);
    ASSERT_EQ(Run("local b = true return b.answer"), "");
    EXPECT_EQ(lua_tonumber(mL, -1), 42);
}

TEST_F(AuxLib, ArgumentErrorsNameTheFunction)
{
    // lua_register stores each C function as a global, so the Lua source below can call it by
    // name.
    lua_register(mL, "needwide", [](lua_State* L) {
        luaL_checkwstring(L, 1, nullptr);
        return 0;
    });
    lua_register(mL, "needint", [](lua_State* L) {
        lua_pushnumber(L, luaL_checkint(L, 1));
        return 1;
    });
    // A narrow string is refused, while a number and a wide literal pass.
    EXPECT_EQ(Run("needwide('x')"), "test:1: bad argument #1 to `needwide' (wstring expected, got string)");
    EXPECT_EQ(Run("needwide(12) needwide(L\"x\")"), "");
    // The method call t:f() passes t as argument 1, so the error speaks of a bad self rather than
    // argument #1.
    EXPECT_EQ(Run("local t = {f = needint} t:f()"),
              "test:1: calling `f' on bad self (number expected, got table)");
    // Out-of-range numbers saturate instead of overflowing the conversion.
    EXPECT_EQ(Run("return needint(1e300)"), "");
    EXPECT_EQ(lua_tonumber(mL, -1), 2147483647);
    EXPECT_EQ(Run("return needint(-1e300)"), "");
    EXPECT_EQ(lua_tonumber(mL, -1), -2147483648.0);
    // With no Lua code calling it, luaL_error adds no position prefix, so the message is only the
    // formatted text.
    EXPECT_EQ(Call([](lua_State* L) { return luaL_error(L, "plain %d", 7); }), "plain 7");
}

TEST_F(AuxLib, ReferencesReuseFreedSlots)
{
    // The table at index 1 holds the references. luaL_ref pops the value on top and answers the
    // key it stored that value under.
    lua_newtable(mL);
    lua_pushstring(mL, "a");
    int a = luaL_ref(mL, 1);
    lua_pushstring(mL, "b");
    int b = luaL_ref(mL, 1);
    EXPECT_GT(a, 0);
    EXPECT_NE(a, b);
    lua_pushnil(mL);
    // Nil is not stored. The call answers LUA_REFNIL and still pops the nil.
    EXPECT_EQ(luaL_ref(mL, 1), LUA_REFNIL);
    luaL_unref(mL, 1, a);
    lua_pushstring(mL, "c");
    // After luaL_unref frees key a, the next reference reuses it.
    EXPECT_EQ(luaL_ref(mL, 1), a);
    lua_rawgeti(mL, 1, b);
    EXPECT_STREQ(lua_tostring(mL, -1), "b");
    // The table and the "b" just read are all that remain, which shows every luaL_ref popped its
    // value.
    EXPECT_EQ(lua_gettop(mL), 2);
}

TEST_F(AuxLib, NamedMetatablesIdentifyUserdata)
{
    // Both calls push a table: 1 when the name is new, 0 when it is already registered.
    // lua_settop(mL, 0) then drops both.
    EXPECT_EQ(luaL_newmetatable(mL, "Thing"), 1);
    EXPECT_EQ(luaL_newmetatable(mL, "Thing"), 0);
    lua_settop(mL, 0);
    void* block = lua_newuserdata(mL, 8);
    luaL_getmetatable(mL, "Thing");
    lua_setmetatable(mL, 1);
    EXPECT_EQ(luaL_checkudata(mL, 1, "Thing"), block);
    // A wrong name answers null, as does a userdata with no metatable below, rather than raising
    // an error. The stack is unchanged.
    EXPECT_EQ(luaL_checkudata(mL, 1, "Other"), nullptr);
    lua_newuserdata(mL, 8);
    EXPECT_EQ(luaL_checkudata(mL, 2, "Thing"), nullptr);
    EXPECT_EQ(lua_gettop(mL), 2);
}

TEST_F(AuxLib, BuffersCollectBytesAndUnits)
{
    lua_pushcfunction(mL, [](lua_State* L) {
        luaL_Buffer b;
        luaL_buffinit(L, &b);
        // 'a' + i % 26 repeats the alphabet, so the text starts "abc". Adding the 700-byte value
        // makes 3700 bytes in all, and the last of them is 'z'.
        for (int i = 0; i < 3000; i++)
            luaL_putchar(&b, char('a' + i % 26));
        lua_pushstring(L, std::string(700, 'z').c_str());
        // luaL_addvalue takes the string on top of the stack into the buffer and pops it.
        luaL_addvalue(&b);
        luaL_pushresult(&b);
        luaL_Buffer w;
        luaL_wbuffinit(L, &w);
        const unsigned short units[] = {'x', 0, 0x0416};
        for (int i = 0; i < 400; i++)
            luaL_addlwstring(&w, units, 3);
        luaL_pushresult(&w);
        // A wide buffer with nothing added still yields a wide string, of length 0.
        luaL_wbuffinit(L, &w);
        luaL_pushresult(&w);
        return 3;
    });
    ASSERT_EQ(lua_pcall(mL, 0, 3, 0), 0);
    EXPECT_EQ(lua_strlen(mL, 1), 3700u);
    EXPECT_EQ(std::string(lua_tostring(mL, 1), 3).substr(0, 3), "abc");
    EXPECT_EQ(lua_tostring(mL, 1)[3699], 'z');
    ASSERT_EQ(lua_type(mL, 2), LUA_TWSTRING);
    ASSERT_EQ(lua_strlen(mL, 2), 1200u);
    const unsigned short* w = lua_towstring(mL, 2);
    EXPECT_EQ(w[1197], 'x');
    EXPECT_EQ(w[1198], 0);
    EXPECT_EQ(w[1199], 0x0416);
    EXPECT_EQ(lua_type(mL, 3), LUA_TWSTRING);
    EXPECT_EQ(lua_strlen(mL, 3), 0u);
}

TEST_F(AuxLib, LoadFileReadsUtf16SourcesAndReportsMissingFiles)
{
    std::string path = std::string(HM_TEST_DATA_DIR) + "/utf16.lua";
    ASSERT_EQ(luaL_loadfile(mL, path.c_str()), 0) << lua_tostring(mL, -1);
    ASSERT_EQ(lua_pcall(mL, 0, 1, 0), 0) << lua_tostring(mL, -1);
    ASSERT_EQ(lua_type(mL, -1), LUA_TWSTRING);
    EXPECT_EQ(lua_towstring(mL, -1)[0], 0x0416);
    lua_settop(mL, 0);
    // A missing file pushes exactly one message: "cannot read", the name, then the system error
    // text.
    EXPECT_EQ(luaL_loadfile(mL, "no/such/file.lua"), LUA_ERRFILE);
    EXPECT_EQ(lua_gettop(mL), 1);
    EXPECT_EQ(std::string(lua_tostring(mL, -1)), "cannot read no/such/file.lua: No such file or directory");
}

// A file layer plugged in by the engine: every read goes through it.
class TMemoryFile : public TScriptFile {
public:
    explicit TMemoryFile(std::string text) : mText(std::move(text)) {}
    // The byte is returned as 0 to 255, so a byte of 0x80 or above never equals the -1 end marker.
    int GetChar() override { return mPos < mText.size() ? static_cast<unsigned char>(mText[mPos++]) : -1; }
    void UngetChar(int c) override
    {
        // Only the position moves; c is not stored, so this assumes c was the byte just read. End
        // markers and position 0 are ignored.
        if (c >= 0 && mPos > 0)
            mPos--;
    }
    bool AtEnd() override { return mPos >= mText.size(); }
    size_t Read(void* out, size_t size) override
    {
        // GetChar and Read never move past the end, so mPos stays at or below the size and this
        // subtraction cannot wrap.
        size_t n = std::min(size, mText.size() - mPos);
        std::memcpy(out, mText.data() + mPos, n);
        mPos += n;
        return n;
    }
    // Only the text "fail" reports an error, which lets bad.lua stand for a read failure.
    bool HasError() override { return mText == "fail"; }

private:
    std::string mText;
    size_t mPos = 0;
};

class TMemoryOpener : public TScriptFileOpener {
public:
    std::unique_ptr<TScriptFile> Open(const char* name, bool binary) override
    {
        // Every open is logged with its mode, so the test can check both the order of opens and
        // the mode of each.
        opened += std::string(name) + (binary ? "(b) " : "(t) ");
        if (std::string(name) == "good.lua")
            return std::make_unique<TMemoryFile>("return 'from memory'");
        if (std::string(name) == "wide.lua")
            return std::make_unique<TMemoryFile>(std::string("\xff\xfer\0e\0t\0u\0r\0n\0 \0\x37\0", 18));
        if (std::string(name) == "bad.lua")
            return std::make_unique<TMemoryFile>("fail");
        return nullptr;
    }
    std::string opened;
};

TEST_F(AuxLib, LoadFileGoesThroughTheInstalledOpener)
{
    TMemoryOpener opener;
    luaL_setfileopener(&opener);
    EXPECT_EQ(Run("return dofile('good.lua')"), "");
    EXPECT_STREQ(lua_tostring(mL, -1), "from memory");
    EXPECT_EQ(luaL_loadfile(mL, "bad.lua"), LUA_ERRFILE);
    EXPECT_NE(std::string(lua_tostring(mL, -1)).find("cannot read bad.lua: "), std::string::npos);
    EXPECT_EQ(Run("LUA_PATH = 'x/?.lua;?.lua' return require('good')"), "");
    EXPECT_STREQ(lua_tostring(mL, -1), "from memory");
    EXPECT_EQ(Run("return dofile('wide.lua')"), "");
    EXPECT_EQ(lua_tonumber(mL, -1), 7);
    // The opener is a local, so it is removed before the test returns.
    luaL_setfileopener(nullptr);
    // wide.lua appears twice, first in text mode and then in binary mode, so the loader opens that
    // file a second time.
    EXPECT_EQ(opener.opened, "good.lua(t) bad.lua(t) x/good.lua(t) good.lua(t) wide.lua(t) wide.lua(b) ");
}

TEST_F(AuxLib, DoStringHandsFailuresToAlert)
{
    // _ALERT stores each message in the global alerted. The syntax error is the last failure, so
    // its message is the one kept.
    ASSERT_EQ(Run("function _ALERT(m) alerted = m end"), "");
    EXPECT_EQ(lua_dostring(mL, "error('oops')"), LUA_ERRRUN);
    EXPECT_EQ(lua_dostring(mL, "x = = 1"), LUA_ERRSYNTAX);
    ASSERT_EQ(Run("return alerted"), "");
    EXPECT_NE(std::string(lua_tostring(mL, -1)).find("unexpected symbol"), std::string::npos);
    // On success lua_dostring answers 0 and leaves the chunk's result on the stack.
    EXPECT_EQ(lua_dostring(mL, "return 5"), 0);
    EXPECT_EQ(lua_tonumber(mL, -1), 5);
}

} // namespace
