/*
 * Registers a small set of C functions as Lua globals for test scripts and runs source text to one
 * comparable string. TScriptState opens the state and registers the helpers. Run loads the source
 * through LoadBuffer, calls it in protected mode, and turns the results or the error into text
 * with Render. Run empties the stack before and after, so one run never sees values from an
 * earlier one.
 */
#include "tests/core/script/lua/scriptharness.h"

#include <cstdio>
#include <cstring>

namespace luatest {

namespace {

int Type(lua_State* L)
{
    lua_pushstring(L, lua_typename(L, lua_type(L, 1)));
    return 1;
}

int ToString(lua_State* L)
{
    std::string s = Render(L, 1);
    lua_pushlstring(L, s.data(), s.size());
    return 1;
}

int Error(lua_State* L)
{
    // Drops everything past the first argument so lua_error raises that value as the error.
    lua_settop(L, 1);
    return lua_error(L);
}

int PCall(lua_State* L)
{
    // Calls the value at index 1 with all remaining arguments; on failure only the error message
    // is left above it.
    int status = lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0);
    lua_pushboolean(L, status == 0);
    // Puts the status flag first, giving (true, results...) or (false, message).
    lua_insert(L, 1);
    return lua_gettop(L);
}

int Next(lua_State* L)
{
    // Pads a missing key with nil so iteration starts at the first entry; lua_next replaces the
    // key with the next key and value.
    lua_settop(L, 2);
    if (lua_next(L, 1))
        return 2;
    lua_pushnil(L);
    return 1;
}

int Pairs(lua_State* L)
{
    // Returns the iterator, the table and a nil start key, the triple a generic for loop expects.
    lua_pushcfunction(L, Next);
    lua_pushvalue(L, 1);
    lua_pushnil(L);
    return 3;
}

int SetMetatable(lua_State* L)
{
    lua_settop(L, 2);
    lua_setmetatable(L, 1);
    return 1;
}

int GetMetatable(lua_State* L)
{
    if (!lua_getmetatable(L, 1))
        lua_pushnil(L);
    return 1;
}

int RawGet(lua_State* L)
{
    lua_settop(L, 2);
    lua_rawget(L, 1);
    return 1;
}

int RawSet(lua_State* L)
{
    lua_settop(L, 3);
    lua_rawset(L, 1);
    return 0;
}

int Collect(lua_State* L)
{
    lua_setgcthreshold(L, 0);
    return 0;
}

// newud([metatable]) -> a full userdata of 3 bytes.
int NewUd(lua_State* L)
{
    lua_newuserdata(L, 3);
    if (lua_istable(L, 1)) {
        lua_pushvalue(L, 1);
        lua_setmetatable(L, -2);
    }
    return 1;
}

int CoCreate(lua_State* L)
{
    lua_State* co = lua_newthread(L);
    lua_pushvalue(L, 1);
    // The function becomes the body of the new thread, and the thread itself is the return value.
    lua_xmove(L, co, 1);
    return 1;
}

int CoResume(lua_State* L)
{
    lua_State* co = lua_tothread(L, 1);
    int nargs = lua_gettop(L) - 1;
    // Moves every argument after the thread onto the coroutine stack before resuming.
    lua_xmove(L, co, nargs);
    int status = lua_resume(co, nargs);
    int nres = lua_gettop(co);
    if (status != 0) {
        lua_xmove(co, L, 1); // nothing to move when a thread resumed itself
        lua_pushboolean(L, 0);
        // Yields (false, message) on error; success yields true followed by every value left on
        // the coroutine stack.
        lua_insert(L, -2);
        return 2;
    }
    lua_pushboolean(L, 1);
    lua_xmove(co, L, nres);
    return nres + 1;
}

int CoYield(lua_State* L)
{
    return lua_yield(L, lua_gettop(L));
}

int WLen(lua_State* L)
{
    // Reports -1 for any value that is not a wide string.
    lua_pushnumber(L, lua_type(L, 1) == LUA_TWSTRING ? double(lua_strlen(L, 1)) : -1);
    return 1;
}

// wunit(w, i): the i-th (1-based) unit of a wide string.
int WUnit(lua_State* L)
{
    const unsigned short* w = lua_towstring(L, 1);
    lua_pushnumber(L, w ? w[int(lua_tonumber(L, 2)) - 1] : -1);
    return 1;
}

struct Reader {
    std::string_view text;
    bool done = false;
};

// lua_load calls this repeatedly; the first call hands over the whole text and the next returns
// null with size zero to end input.
const char* ReadAll(lua_State*, void* data, size_t* size)
{
    Reader* r = static_cast<Reader*>(data);
    if (r->done) {
        *size = 0;
        return nullptr;
    }
    r->done = true;
    *size = r->text.size();
    return r->text.data();
}

} // namespace

int LoadBuffer(lua_State* L, std::string_view source, const char* name)
{
    Reader r{source};
    return lua_load(L, ReadAll, &r, name);
}

std::string Render(lua_State* L, int idx)
{
    switch (lua_type(L, idx)) {
    case LUA_TNIL:
        return "nil";
    case LUA_TBOOLEAN:
        return lua_toboolean(L, idx) ? "true" : "false";
    case LUA_TNUMBER: {
        char buf[64];
        // %.14g keeps up to 14 significant digits, so 0.1 prints as 0.1 and 1e20 as 1e+20.
        std::snprintf(buf, sizeof(buf), "%.14g", lua_tonumber(L, idx));
        return buf;
    }
    case LUA_TSTRING:
        return std::string(lua_tostring(L, idx), lua_strlen(L, idx));
    case LUA_TWSTRING: {
        const unsigned short* w = lua_towstring(L, idx);
        size_t n = lua_strlen(L, idx);
        std::string s = "w\"";
        for (size_t i = 0; i < n; i++) {
            if (w[i] >= 32 && w[i] < 127) {
                s += char(w[i]);
            } else {
                char buf[16];
                std::snprintf(buf, sizeof(buf), "\\u{%x}", w[i]);
                s += buf;
            }
        }
        return s + "\"";
    }
    default:
        return lua_typename(L, lua_type(L, idx));
    }
}

TScriptState::TScriptState() : mL(lua_open())
{
    static const struct {
        const char* name;
        lua_CFunction f;
    } globals[] = {
        {"type", Type},
        {"tostring", ToString},
        {"error", Error},
        {"pcall", PCall},
        {"next", Next},
        {"pairs", Pairs},
        {"setmetatable", SetMetatable},
        {"getmetatable", GetMetatable},
        {"rawget", RawGet},
        {"rawset", RawSet},
        {"collect", Collect},
        {"newud", NewUd},
        {"cocreate", CoCreate},
        {"coresume", CoResume},
        {"coyield", CoYield},
        {"wlen", WLen},
        {"wunit", WUnit},
    };
    // Globals are registered only when lua_open returned a state.
    if (mL) {
        for (const auto& g : globals)
            lua_register(mL, g.name, g.f);
    }
}

TScriptState::~TScriptState()
{
    if (mL)
        lua_close(mL);
}

std::string TScriptState::Run(std::string_view source, const char* name)
{
    lua_settop(mL, 0);
    int status = LoadBuffer(mL, source, name);
    if (status == 0)
        status = lua_pcall(mL, 0, LUA_MULTRET, 0);
    if (status != 0) {
        std::string msg = "error: " + Render(mL, -1);
        lua_settop(mL, 0);
        return msg;
    }
    std::string out;
    int n = lua_gettop(mL);
    for (int i = 1; i <= n; i++)
        out += (i > 1 ? "," : "") + Render(mL, i);
    lua_settop(mL, 0);
    return out;
}

} // namespace luatest
