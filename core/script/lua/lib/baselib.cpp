// The base library: the global functions, _G, _VERSION, newproxy, the
// package loader (require with _LOADED and LUA_PATH) and the per-type
// metatables published in the registry. Wide strings convert to and from
// narrow ones as UTF-16 <-> UTF-8, the engine's text encoding.
#include "auxlib.h"
#include "lualib.h"
#include "utf16text.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

int luaopen_coroutine(lua_State* L);

namespace {

constexpr const char* LoadedTable = "_LOADED";
constexpr const char* PathVariable = "LUA_PATH";
constexpr const char* DefaultPath = "?;?.lua";

// The length comes from lua_strlen rather than a scan for a terminator, because a wide string may
// hold zero units.
std::u16string_view WideArg(lua_State* L, int idx)
{
    const unsigned short* w = lua_towstring(L, idx);
    return {reinterpret_cast<const char16_t*>(w), lua_strlen(L, idx)};
}

void PushWide(lua_State* L, const std::u16string& w)
{
    lua_pushlwstring(L, reinterpret_cast<const unsigned short*>(w.c_str()), w.size());
}

// With level 1 the message gets the position of the function that called error, with 2 that of its
// caller. Level 0, a wide message, or a value that is not a string or number is raised unchanged.
// settop(1) drops the level, so the concat joins just the position and the message.
int BaseError(lua_State* L)
{
    int level = luaL_optint(L, 2, 1);
    luaL_checkany(L, 1);
    lua_settop(L, 1);
    // A wide message is raised as it is: a narrow position cannot join it.
    if (lua_isstring(L, 1) && lua_type(L, 1) != LUA_TWSTRING && level > 0) {
        luaL_where(L, level);
        lua_pushvalue(L, 1);
        lua_concat(L, 2);
    }
    return lua_error(L);
}

// A __metatable field, when present, is answered in place of the real metatable. rawget pushes nil
// when the field is absent; that nil is popped, which leaves the metatable itself on top.
int BaseGetMetatable(lua_State* L)
{
    luaL_checkany(L, 1);
    if (!lua_getmetatable(L, 1)) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushstring(L, "__metatable");
    lua_rawget(L, -2);
    if (lua_isnil(L, -1))
        lua_pop(L, 1);
    return 1;
}

// The type of argument 2 is read before the checks; a missing argument gives LUA_TNONE, which the
// argcheck rejects. Any __metatable field blocks the change. settop(2) makes the new metatable (or
// nil) the top value that lua_setmetatable pops. Table 1 is answered.
int BaseSetMetatable(lua_State* L)
{
    int t = lua_type(L, 2);
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_argcheck(L, t == LUA_TNIL || t == LUA_TTABLE, 2, "nil or table expected");
    if (luaL_getmetafield(L, 1, "__metatable"))
        luaL_error(L, "cannot change a protected metatable");
    lua_settop(L, 2);
    lua_setmetatable(L, 1);
    return 1;
}

// Pushes the function named by argument 1: a function, or a stack level.
void GetFunc(lua_State* L)
{
    // Otherwise argument 1 is a stack level. When it is absent the level is 1 (the caller of
    // getfenv or setfenv); level 0 is the running C function. For a tail-called level, "f" pushes
    // nil, and that raises an error.
    if (lua_isfunction(L, 1)) {
        lua_pushvalue(L, 1);
        return;
    }
    lua_Debug ar;
    int level = luaL_optint(L, 1, 1);
    luaL_argcheck(L, level >= 0, 1, "level must be non-negative");
    if (lua_getstack(L, level, &ar) == 0)
        luaL_argerror(L, 1, "invalid level");
    lua_getinfo(L, "f", &ar);
    if (lua_isnil(L, -1))
        luaL_error(L, "no function environment for tail call at level %d", level);
}

// Pushes the environment of the function on the top (replacing it); a C
// function answers the thread's globals.
void AuxGetFenv(lua_State* L)
{
    // A C function has no environment to read here, so the thread's globals stand in for it.
    if (lua_iscfunction(L, -1)) {
        lua_pop(L, 1);
        lua_pushvalue(L, LUA_GLOBALSINDEX);
    } else {
        lua_getfenv(L, -1);
        lua_remove(L, -2);
    }
}

// Pushes the environment's own "__fenv" field and answers 1, or pushes
// nothing: an environment with that field hides behind its value.
int GetFenvField(lua_State* L)
{
    // rawget skips __index, so only a field stored in the environment table itself hides it.
    if (!lua_istable(L, -1))
        return 0;
    lua_pushstring(L, "__fenv");
    lua_rawget(L, -2);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return 0;
    }
    return 1;
}

// After AuxGetFenv the environment is on top. When it has a __fenv field, that field's value takes
// the environment's place.
int BaseGetFenv(lua_State* L)
{
    GetFunc(L);
    AuxGetFenv(L);
    if (GetFenvField(L))
        lua_remove(L, -2);
    return 1;
}

// The function is copied before AuxGetFenv replaces the copy. So after the old environment is
// popped and the new table pushed, the function sits at -2 for lua_setfenv, which pops the table.
// Level 0, given as a number, replaces the thread's globals instead of setting a function's
// environment.
int BaseSetFenv(lua_State* L)
{
    luaL_checktype(L, 2, LUA_TTABLE);
    GetFunc(L);
    lua_pushvalue(L, -1);
    AuxGetFenv(L);
    if (GetFenvField(L))
        luaL_error(L, "`setfenv' cannot change a protected environment");
    lua_pop(L, 1);
    lua_pushvalue(L, 2);
    if (lua_type(L, 1) == LUA_TNUMBER && lua_tonumber(L, 1) == 0)
        lua_replace(L, LUA_GLOBALSINDEX);
    else if (lua_iscfunction(L, -2) || lua_setfenv(L, -2) == 0)
        luaL_error(L, "`setfenv' cannot change environment of given function");
    return 0;
}

int BaseRawEqual(lua_State* L)
{
    luaL_checkany(L, 1);
    luaL_checkany(L, 2);
    lua_pushboolean(L, lua_rawequal(L, 1, 2));
    return 1;
}

int BaseRawGet(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_checkany(L, 2);
    lua_rawget(L, 1);
    return 1;
}

int BaseRawSet(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_checkany(L, 2);
    luaL_checkany(L, 3);
    lua_rawset(L, 1);
    return 1;
}

int BaseGcInfo(lua_State* L)
{
    lua_pushnumber(L, lua_getgccount(L));
    lua_pushnumber(L, lua_getgcthreshold(L));
    return 2;
}

int BaseCollectGarbage(lua_State* L)
{
    // luaL_optint truncates a fractional argument and saturates a huge one; no argument gives 0.
    lua_setgcthreshold(L, luaL_optint(L, 1, 0));
    return 0;
}

int BaseType(lua_State* L)
{
    luaL_checkany(L, 1);
    lua_pushstring(L, lua_typename(L, lua_type(L, 1)));
    return 1;
}

int BaseNext(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    // settop(2) turns a missing key into nil, which starts a traversal. lua_next pushes the next
    // key and value, or pushes nothing after the last pair; a single nil is then answered.
    lua_settop(L, 2);
    if (lua_next(L, 1))
        return 2;
    lua_pushnil(L);
    return 1;
}

// Answers the global next, read raw when pairs runs, then the table, then nil as the starting key.
int BasePairs(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_pushstring(L, "next");
    lua_rawget(L, LUA_GLOBALSINDEX);
    lua_pushvalue(L, 1);
    lua_pushnil(L);
    return 3;
}

int BaseIpairs(lua_State* L)
{
    // Read before the checks: a missing argument 2 gives 0. Only a missing one (not an explicit 0)
    // answers the triple, with ipairs itself as the step function. A step call (t, 2) answers 3
    // and t[3], or nothing when t[3] is nil, which ends the loop.
    lua_Number i = lua_tonumber(L, 2);
    luaL_checktype(L, 1, LUA_TTABLE);
    if (i == 0 && lua_isnone(L, 2)) {
        lua_pushstring(L, "ipairs");
        lua_rawget(L, LUA_GLOBALSINDEX);
        lua_pushvalue(L, 1);
        lua_pushnumber(L, 0);
        return 3;
    }
    int current = luaL_numbertoint(i);
    if (current == std::numeric_limits<int>::max())
        return 0; // no integer key follows
    int next = current + 1;
    lua_pushnumber(L, next);
    lua_rawgeti(L, 1, next);
    return lua_isnil(L, -1) ? 0 : 2;
}

// On failure nil is put under the message, so the result is nil plus the message.
int LoadAux(lua_State* L, int status)
{
    if (status == 0)
        return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

int BaseLoadString(lua_State* L)
{
    size_t l;
    const char* s = luaL_checklstring(L, 1, &l);
    // Without a chunk name, the source text itself names the chunk.
    const char* chunkname = luaL_optstring(L, 2, s);
    return LoadAux(L, luaL_loadbuffer(L, s, l, chunkname));
}

int BaseLoadFile(lua_State* L)
{
    return LoadAux(L, luaL_loadfile(L, luaL_checkstring(L, 1)));
}

int BaseDoFile(lua_State* L)
{
    const char* fname = luaL_checkstring(L, 1);
    // n counts the arguments, so only the chunk's results are answered. A load failure raises the
    // message pushed by luaL_loadfile.
    int n = lua_gettop(L);
    if (luaL_loadfile(L, fname) != 0)
        lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - n;
}

int BaseAssert(lua_State* L)
{
    luaL_checkany(L, 1);
    if (!lua_toboolean(L, 1))
        return luaL_error(L, "%s", luaL_optstring(L, 2, "assertion failed!"));
    lua_settop(L, 1);
    return 1;
}

int BaseUnpack(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    // The count comes from luaL_getn: field "n", else a size set by setn, else the border.
    // Elements are read raw, so __index is never consulted.
    int n = luaL_getn(L, 1);
    luaL_checkstack(L, n, "table too big to unpack");
    for (int i = 1; i <= n; i++)
        lua_rawgeti(L, 1, i);
    return n;
}

int BasePcall(lua_State* L)
{
    luaL_checkany(L, 1);
    // Argument 1 is the function and the rest are its arguments. The status flag is inserted at
    // slot 1, so the answer is true plus the results, or false plus the error value.
    int status = lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0);
    lua_pushboolean(L, status == 0);
    lua_insert(L, 1);
    return lua_gettop(L);
}

int BaseXpcall(lua_State* L)
{
    luaL_checkany(L, 2);
    // After the insert the stack is handler then function. errfunc 1 names the handler, and the
    // status flag then overwrites the handler's slot: the answer is the flag plus the results or
    // the error value.
    lua_settop(L, 2);
    lua_insert(L, 1); // the handler goes below the function
    int status = lua_pcall(L, 0, LUA_MULTRET, 1);
    lua_pushboolean(L, status == 0);
    lua_replace(L, 1);
    return lua_gettop(L);
}

// "type: address" of a table, function, userdata or thread.
std::string DescribeObject(lua_State* L, int idx)
{
    char buff[64];
    // A full userdata shows the address of its block, any other object lua_topointer's value. The
    // 64-byte buffer holds the type name and the pointer.
    const void* p = lua_type(L, idx) == LUA_TUSERDATA ? lua_touserdata(L, idx) : lua_topointer(L, idx);
    std::snprintf(buff, sizeof buff, "%s: %p", lua_typename(L, lua_type(L, idx)), p);
    return buff;
}

int BaseToString(lua_State* L)
{
    luaL_checkany(L, 1);
    // When a __tostring metamethod exists, its single result is answered instead of the default
    // text.
    if (luaL_callmeta(L, 1, "__tostring"))
        return 1;
    switch (lua_type(L, 1)) {
    case LUA_TNUMBER:
        lua_pushstring(L, lua_tostring(L, 1));
        break;
    case LUA_TSTRING:
        lua_pushvalue(L, 1);
        break;
    case LUA_TWSTRING: {
        // A wide string is converted from UTF-16 to a narrow UTF-8 string.
        std::string text = Utf16ToUtf8(WideArg(L, 1));
        lua_pushlstring(L, text.data(), text.size());
        break;
    }
    case LUA_TBOOLEAN:
        lua_pushstring(L, lua_toboolean(L, 1) ? "true" : "false");
        break;
    case LUA_TNIL:
        lua_pushstring(L, "nil");
        break;
    case LUA_TLIGHTUSERDATA: {
        char buff[64];
        std::snprintf(buff, sizeof buff, "userdata: %p", lua_touserdata(L, 1));
        lua_pushstring(L, buff);
        break;
    }
    default:
        lua_pushstring(L, DescribeObject(L, 1).c_str());
        break;
    }
    return 1;
}

int BaseToWString(lua_State* L)
{
    // A number is converted in place, so the same slot is answered as a wide string. Narrow
    // strings are decoded as UTF-8. A missing argument, a boolean or a light userdata reaches the
    // default case and raises.
    switch (lua_type(L, 1)) {
    case LUA_TWSTRING:
        lua_settop(L, 1);
        break;
    case LUA_TNUMBER:
        lua_settop(L, 1);
        lua_towstring(L, 1); // converts in place
        break;
    case LUA_TSTRING: {
        size_t l;
        const char* s = lua_tostring(L, 1);
        l = lua_strlen(L, 1);
        PushWide(L, Utf8ToUtf16(std::string_view(s, l)));
        break;
    }
    case LUA_TNIL:
        lua_pushstring(L, "nil");
        break;
    case LUA_TTABLE:
    case LUA_TFUNCTION:
    case LUA_TUSERDATA:
    case LUA_TTHREAD:
        PushWide(L, Utf8ToUtf16(DescribeObject(L, 1)));
        break;
    default:
        luaL_argerror(L, 1, "value expected");
    }
    return 1;
}

int BaseToNumber(lua_State* L)
{
    // Base 10 accepts whatever lua_isnumber converts. Other bases parse with strtoul, and only
    // white space may follow the digits: tonumber("ff ", 16) gives 255, tonumber("fg", 16) gives
    // nil.
    int base = luaL_optint(L, 2, 10);
    if (base == 10) {
        luaL_checkany(L, 1);
        if (lua_isnumber(L, 1)) {
            lua_pushnumber(L, lua_tonumber(L, 1));
            return 1;
        }
    } else {
        std::string narrow;
        const char* s1;
        if (lua_type(L, 1) == LUA_TWSTRING) {
            std::u16string_view w = WideArg(L, 1);
            // A wide string longer than 99 units answers nil. Each unit is cut to its low byte, so
            // unit 0x0041 becomes 'A'.
            if (w.size() > 99) {
                lua_pushnil(L);
                return 1;
            }
            for (char16_t u : w)
                narrow += char(u & 0xFF);
            s1 = narrow.c_str();
        } else {
            s1 = luaL_checkstring(L, 1);
        }
        luaL_argcheck(L, 2 <= base && base <= 36, 2, "base out of range");
        char* s2;
        unsigned long n = std::strtoul(s1, &s2, base);
        if (s1 != s2) {
            while (std::isspace(static_cast<unsigned char>(*s2)))
                s2++;
            if (*s2 == '\0') {
                lua_pushnumber(L, lua_Number(n));
                return 1;
            }
        }
    }
    lua_pushnil(L);
    return 1;
}

int BasePrint(lua_State* L)
{
    int n = lua_gettop(L);
    std::string line;
    // The global tostring (towstring for a wide argument) is looked up again for each argument,
    // and its errors propagate through lua_call. A wide argument must come back wide; any other
    // must come back as a string or a number.
    for (int i = 1; i <= n; i++) {
        bool wide = lua_type(L, i) == LUA_TWSTRING;
        lua_pushstring(L, wide ? "towstring" : "tostring");
        lua_gettable(L, LUA_GLOBALSINDEX);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        if (i > 1)
            line += '\t';
        if (wide && lua_type(L, -1) == LUA_TWSTRING) {
            line += Utf16ToUtf8(WideArg(L, -1));
        } else if (!wide && lua_type(L, -1) == LUA_TSTRING) {
            line.append(lua_tostring(L, -1), lua_strlen(L, -1));
        } else if (!wide && lua_type(L, -1) == LUA_TNUMBER) {
            line += lua_tostring(L, -1);
        } else {
            return luaL_error(L, "`tostring' must return a string to `print'");
        }
        lua_pop(L, 1);
    }
    line += '\n';
    // The whole line is written with one fwrite and flushed, so the arguments of one print are
    // written together.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    return 0;
}

int BaseNewProxy(lua_State* L)
{
    // A false, nil or missing argument gives a bare userdata with no metatable. true makes a fresh
    // metatable and records it as a key in the upvalue, the weak-keyed table from luaopen_base. A
    // proxy passed as the argument shares its metatable, but only if that metatable is recorded
    // there.
    lua_settop(L, 1);
    lua_newuserdata(L, 0);
    if (lua_toboolean(L, 1) == 0)
        return 1;
    if (lua_isboolean(L, 1)) {
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_pushboolean(L, 1);
        lua_rawset(L, lua_upvalueindex(1)); // remembered as a proxy metatable
    } else {
        bool validproxy = false;
        if (lua_getmetatable(L, 1)) {
            lua_rawget(L, lua_upvalueindex(1));
            validproxy = lua_toboolean(L, -1);
            lua_pop(L, 1);
        }
        luaL_argcheck(L, validproxy, 1, "boolean or proxy expected");
        lua_getmetatable(L, 1);
    }
    lua_setmetatable(L, 2);
    return 1;
}

const char* GetPath(lua_State* L)
{
    lua_pushstring(L, PathVariable);
    lua_rawget(L, LUA_GLOBALSINDEX);
    const char* path = lua_tostring(L, -1);
    lua_pop(L, 1); // the global keeps the string alive
    if (!path)
        path = std::getenv(PathVariable);
    // Order of lookup: the global LUA_PATH, then the environment variable, then "?;?.lua".
    return path ? path : DefaultPath;
}

// Pushes the next template of the path; null at its end.
const char* PushNextPath(lua_State* L, const char* path)
{
    // One leading ';' is skipped. For "?;?.lua" the calls push "?" and then "?.lua", and the third
    // call answers null.
    if (*path == '\0')
        return nullptr;
    if (*path == ';')
        path++;
    const char* l = std::strchr(path, ';');
    if (!l)
        l = path + std::strlen(path);
    lua_pushlstring(L, path, size_t(l - path));
    return l;
}

// Replaces every "?" of the template on the top by the package name.
void PushComposeName(lua_State* L)
{
    // Template "lib/?.lua" with name "x" pushes "lib/", "x" and ".lua", then concatenates them:
    // two pieces per mark plus the tail. The template stays below, so path keeps pointing into a
    // live string.
    const char* path = lua_tostring(L, -1);
    int n = 1;
    const char* wild;
    while ((wild = std::strchr(path, '?')) != nullptr) {
        luaL_checkstack(L, 3, "too many marks in a path component");
        lua_pushlstring(L, path, size_t(wild - path));
        lua_pushvalue(L, 1);
        path = wild + 1;
        n += 2;
    }
    lua_pushstring(L, path);
    lua_concat(L, n);
}

// Slot 2 holds _LOADED. The path is copied into a std::string, since GetPath's pointer depends on
// a string held elsewhere. Any true value in _LOADED[name] is answered without loading.
int BaseRequire(lua_State* L)
{
    luaL_checkstring(L, 1);
    lua_settop(L, 1);
    lua_pushstring(L, LoadedTable);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_istable(L, 2))
        return luaL_error(L, "`%s' is not a table", LoadedTable);
    std::string path = GetPath(L);
    lua_pushvalue(L, 1);
    lua_rawget(L, 2);
    if (lua_toboolean(L, -1))
        return 1;
    int status = LUA_ERRFILE;
    const char* p = path.c_str();
    while (status == LUA_ERRFILE) {
        // Each try resets the stack to name, _LOADED and the lookup result. The loop stops at the
        // first candidate whose status is not LUA_ERRFILE, so a syntax error in an earlier file
        // ends the search.
        lua_settop(L, 3);
        if ((p = PushNextPath(L, p)) == nullptr)
            break;
        PushComposeName(L);
        status = luaL_loadfile(L, lua_tostring(L, -1));
    }
    switch (status) {
    case 0: {
        // The old _REQUIREDNAME is kept under the chunk, set to the package name for the call, and
        // restored afterwards. A nil result is stored as true, so the next require finds the
        // package loaded.
        lua_pushstring(L, "_REQUIREDNAME");
        lua_rawget(L, LUA_GLOBALSINDEX);
        lua_insert(L, -2);
        lua_pushstring(L, "_REQUIREDNAME");
        lua_pushvalue(L, 1);
        lua_settable(L, LUA_GLOBALSINDEX);
        lua_call(L, 0, 1);
        lua_insert(L, -2);
        lua_pushstring(L, "_REQUIREDNAME");
        lua_insert(L, -2);
        lua_settable(L, LUA_GLOBALSINDEX);
        if (lua_isnil(L, -1)) {
            lua_pushboolean(L, 1);
            lua_replace(L, -2);
        }
        lua_pushvalue(L, 1);
        lua_pushvalue(L, -2);
        lua_rawset(L, 2);
        return 1;
    }
    case LUA_ERRFILE:
        // Every template failed to open, or the path held no template.
        return luaL_error(L, "could not load package `%s' from path `%s'", lua_tostring(L, 1), path.c_str());
    default:
        return luaL_error(L, "error loading package `%s' (%s)", lua_tostring(L, 1), lua_tostring(L, -1));
    }
}

// Registered into the globals by luaopen_base; the null entry ends the list for luaL_openlib.
const luaL_reg BaseFuncs[] = {
    {"error", BaseError},
    {"getmetatable", BaseGetMetatable},
    {"setmetatable", BaseSetMetatable},
    {"getfenv", BaseGetFenv},
    {"setfenv", BaseSetFenv},
    {"next", BaseNext},
    {"ipairs", BaseIpairs},
    {"pairs", BasePairs},
    {"print", BasePrint},
    {"tonumber", BaseToNumber},
    {"tostring", BaseToString},
    {"towstring", BaseToWString},
    {"type", BaseType},
    {"assert", BaseAssert},
    {"unpack", BaseUnpack},
    {"rawequal", BaseRawEqual},
    {"rawget", BaseRawGet},
    {"rawset", BaseRawSet},
    {"pcall", BasePcall},
    {"xpcall", BaseXpcall},
    {"collectgarbage", BaseCollectGarbage},
    {"gcinfo", BaseGcInfo},
    {"loadfile", BaseLoadFile},
    {"dofile", BaseDoFile},
    {"loadstring", BaseLoadString},
    {"require", BaseRequire},
    {nullptr, nullptr},
};

// Registry names of the per-type metatables, by type tag from 1.
constexpr const char* TypeMetaNames[] = {"_boolean",  "_lightuserdata", "_number", "_string", "_table",
                                         "_function", "_userdata",      "_thread", "_wstring"};

} // namespace

int luaopen_base(lua_State* L)
{
    // The "_G" key and the globals table stay on the stack while the functions, _VERSION and
    // newproxy are set into the table. The final rawset pops both and sets _G.
    lua_pushstring(L, "_G");
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    luaL_openlib(L, nullptr, BaseFuncs, 0);
    lua_pushstring(L, "_VERSION");
    lua_pushstring(L, LUA_VERSION);
    lua_rawset(L, -3);
    // newproxy keeps the metatables it made in a weak-keyed table.
    lua_pushstring(L, "newproxy");
    luaL_newweaktable(L, "k");
    lua_pushcclosure(L, BaseNewProxy, 1);
    lua_rawset(L, -3);
    lua_rawset(L, LUA_GLOBALSINDEX); // _G = the globals
    luaopen_coroutine(L);
    lua_pushstring(L, LoadedTable);
    lua_newtable(L);
    lua_settable(L, LUA_GLOBALSINDEX);
    // Tags 1 to 9 run from boolean to wide string. Each shared metatable is published in the
    // registry under its TypeMetaNames entry; nil (tag 0) gets none.
    for (int tag = 1; tag <= 9; tag++) {
        lua_pushstring(L, TypeMetaNames[tag - 1]);
        lua_pushtypemetatable(L, tag);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    return 0;
}
