#pragma once
// The embedding interface of the script runtime.
//
// A state is driven through a virtual stack of values. Positive indices count
// from the bottom of the current function's frame (1 is the first argument),
// negative ones from the top (-1 is the top); the pseudo-indices name the
// registry, the table of globals and a C function's upvalues. Functions that
// can fail return one of the status codes below and leave the error value on
// the stack; nothing ever throws out of this interface.

#include <cstdarg>
#include <cstddef>

#define LUA_VERSION "Lua 5.0.2"

struct lua_State;
using lua_CFunction = int (*)(lua_State* L);
using lua_Chunkreader = const char* (*)(lua_State* L, void* ud, size_t* size);
using lua_Number = double;

inline constexpr int LUA_MULTRET = -1;

inline constexpr int LUA_REGISTRYINDEX = -10000;
inline constexpr int LUA_GLOBALSINDEX = -10001;
constexpr int lua_upvalueindex(int i)
{
    return LUA_GLOBALSINDEX - i;
}

// Status codes.
inline constexpr int LUA_ERRRUN = 1;
inline constexpr int LUA_ERRFILE = 2;
inline constexpr int LUA_ERRSYNTAX = 3;
inline constexpr int LUA_ERRMEM = 4;
inline constexpr int LUA_ERRERR = 5;

// Value types, as answered by lua_type; stored in compiled chunks.
inline constexpr int LUA_TNONE = -1;
inline constexpr int LUA_TNIL = 0;
inline constexpr int LUA_TBOOLEAN = 1;
inline constexpr int LUA_TLIGHTUSERDATA = 2;
inline constexpr int LUA_TNUMBER = 3;
inline constexpr int LUA_TSTRING = 4;
inline constexpr int LUA_TTABLE = 5;
inline constexpr int LUA_TFUNCTION = 6;
inline constexpr int LUA_TUSERDATA = 7;
inline constexpr int LUA_TTHREAD = 8;
inline constexpr int LUA_TWSTRING = 9;

// Minimum free stack slots a C function may use without lua_checkstack.
inline constexpr int LUA_MINSTACK = 20;

// State manipulation.
lua_State* lua_open();
void lua_close(lua_State* L);
lua_State* lua_newthread(lua_State* L);
lua_CFunction lua_atpanic(lua_State* L, lua_CFunction panicf);

// Basic stack manipulation.
int lua_gettop(lua_State* L);
void lua_settop(lua_State* L, int idx);
void lua_pushvalue(lua_State* L, int idx);
void lua_remove(lua_State* L, int idx);
void lua_insert(lua_State* L, int idx);
void lua_replace(lua_State* L, int idx);
int lua_checkstack(lua_State* L, int sz);
void lua_xmove(lua_State* from, lua_State* to, int n);

// Access functions (stack -> C).
int lua_isnumber(lua_State* L, int idx);
int lua_isstring(lua_State* L, int idx);
int lua_iscfunction(lua_State* L, int idx);
int lua_isuserdata(lua_State* L, int idx);
int lua_type(lua_State* L, int idx);
const char* lua_typename(lua_State* L, int tp);

int lua_equal(lua_State* L, int idx1, int idx2);
int lua_rawequal(lua_State* L, int idx1, int idx2);
int lua_lessthan(lua_State* L, int idx1, int idx2);

lua_Number lua_tonumber(lua_State* L, int idx);
int lua_toboolean(lua_State* L, int idx);
const char* lua_tostring(lua_State* L, int idx);
size_t lua_strlen(lua_State* L, int idx);
// The units of a wide string at idx (zero-terminated; may hold zeros), or null.
const unsigned short* lua_towstring(lua_State* L, int idx);
lua_CFunction lua_tocfunction(lua_State* L, int idx);
void* lua_touserdata(lua_State* L, int idx);
lua_State* lua_tothread(lua_State* L, int idx);
const void* lua_topointer(lua_State* L, int idx);

// Push functions (C -> stack).
void lua_pushnil(lua_State* L);
void lua_pushnumber(lua_State* L, lua_Number n);
void lua_pushlstring(lua_State* L, const char* s, size_t l);
void lua_pushstring(lua_State* L, const char* s);
void lua_pushlwstring(lua_State* L, const unsigned short* s, size_t len);
const char* lua_pushvfstring(lua_State* L, const char* fmt, va_list argp);
const char* lua_pushfstring(lua_State* L, const char* fmt, ...);
void lua_pushcclosure(lua_State* L, lua_CFunction fn, int n);
void lua_pushboolean(lua_State* L, int b);
void lua_pushlightuserdata(lua_State* L, void* p);

// Get functions (Lua -> stack).
void lua_gettable(lua_State* L, int idx);
void lua_rawget(lua_State* L, int idx);
void lua_rawgeti(lua_State* L, int idx, int n);
void lua_newtable(lua_State* L);
void* lua_newuserdata(lua_State* L, size_t sz);
int lua_getmetatable(lua_State* L, int objindex);
void lua_getfenv(lua_State* L, int idx);

// Set functions (stack -> Lua).
void lua_settable(lua_State* L, int idx);
void lua_rawset(lua_State* L, int idx);
void lua_rawseti(lua_State* L, int idx, int n);
int lua_setmetatable(lua_State* L, int objindex);
int lua_setfenv(lua_State* L, int idx);

// Calls and loading. chunkname starting with "=" or "@" names a source
// verbatim or as a file; anything else is quoted as a string.
void lua_call(lua_State* L, int nargs, int nresults);
int lua_pcall(lua_State* L, int nargs, int nresults, int errfunc);
int lua_cpcall(lua_State* L, lua_CFunction func, void* ud);
int lua_load(lua_State* L, lua_Chunkreader reader, void* dt, const char* chunkname);

// Coroutines.
int lua_yield(lua_State* L, int nresults);
int lua_resume(lua_State* L, int narg);

// Garbage collection (sizes in kilobytes).
int lua_getgcthreshold(lua_State* L);
int lua_getgccount(lua_State* L);
void lua_setgcthreshold(lua_State* L, int newthreshold);

// Miscellaneous.
int lua_error(lua_State* L);
int lua_next(lua_State* L, int idx);
void lua_concat(lua_State* L, int n);

// Precompiled chunks: lua_dump writes the script function on the top
// (one without upvalues) through the writer and answers 1, else 0. The
// writer answers non-zero on success. lua_load recognises such chunks.
using lua_Chunkwriter = int (*)(lua_State* L, const void* p, size_t sz, void* ud);
int lua_dump(lua_State* L, lua_Chunkwriter writer, void* data);

// Engine extensions.
// Units before the zero terminator of s.
size_t lua_wstrlen(const unsigned short* s);
// Pushes s (zero-terminated) as a wide string; null pushes nil.
void lua_pushwstring(lua_State* L, const unsigned short* s);
// Pushes the metatable shared by every value of type tag (a table).
void lua_pushtypemetatable(lua_State* L, int tag);
// Pops the top value; when it is a table it becomes the metatable of tag.
void lua_settypemetatable(lua_State* L, int tag);
// Length of the table at idx: its raw field "n" when that is a number,
// else the larger of the last non-nil array slot and the largest number key
// with a value in the hash part; 0 for a value that is not a table.
int lua_tablelength(lua_State* L, int idx);
// Pushes a userdata holding p (a boxed pointer: lua_touserdata answers p).
void lua_pushboxedpointer(lua_State* L, void* p);
// Replaces the pointer held by the boxed pointer at idx; false (nothing
// changed) when the value there is not one.
int lua_setboxedpointer(lua_State* L, int idx, void* p);
// The main thread of L's state (the one lua_open answered), which lives
// until lua_close; coroutine threads may be collected before.
lua_State* lua_mainthread(lua_State* L);
// 1 when L waits in a yield with nothing called on top of it since, so
// that lua_resume takes it up where it stopped; 0 when L is idle, dead, or
// running (a call made into a yielded thread runs on top of its yield).
int lua_isyielded(lua_State* L);
// 1 from the moment lua_close starts on L's state: the finalizers it runs
// then are the last code of the state, and a userdata with a finalizer made
// by them is freed without it.
int lua_isclosing(lua_State* L);
// Where the errors of finalizers go. A finalizer runs wherever a collection
// falls due, so its error is raised to no code at all: the collector hands
// it to the state's reporter, called in a protected call of its own on the
// thread the collection ran on, with the error value on the top (what the
// reporter leaves on the stack is dropped; an error inside it is lost, and
// the finalizer's own error goes to the standard error stream). It may call
// into the state, protected, as a finalizer may. Without a reporter (a new
// state has none) the error goes to the global _ALERT, and when that is no
// function or fails, to the standard error stream.
using lua_Reporter = void (*)(lua_State* L, void* ud);
void lua_setreporter(lua_State* L, lua_Reporter reporter, void* ud);
// Told once by lua_close, after the state's last finalizer has run and
// before its memory goes, whatever the finalizers did or could not do: for
// whoever keeps track of the state from outside. A plain function, given
// only its own value; it may not use the state. One per state: setting
// another replaces it; lua_getclosenotice answers it (null for none) and
// its value.
using lua_CloseNotice = void (*)(void* ud);
void lua_setclosenotice(lua_State* L, lua_CloseNotice notice, void* ud);
lua_CloseNotice lua_getclosenotice(lua_State* L, void** ud);

// Debug interface: activation records of the running functions.
inline constexpr int LUA_IDSIZE = 60;

struct lua_Debug {
    int event;
    const char* name;           // (n) the name the function was called by, or null
    const char* namewhat;       // (n) "global", "local", "field", "method" or ""
    const char* what;           // (S) "Lua", "C", "main" or "tail"
    const char* source;         // (S)
    int currentline;            // (l) -1 when unknown
    int nups;                   // (u) number of upvalues
    int linedefined;            // (S)
    char short_src[LUA_IDSIZE]; // (S)
    int i_ci;                   // private: the activation record
};

// Fills ar->i_ci for the function at `level` (0 the running one); 0 when
// there is no such level.
int lua_getstack(lua_State* L, int level, lua_Debug* ar);
// Fills the fields named by the letters of `what` ("S", "l", "u", "n", and
// "f" pushing the function); a leading '>' takes the function from the top.
int lua_getinfo(lua_State* L, const char* what, lua_Debug* ar);
// The n-th local (1-based) active in that record: getlocal pushes its value,
// setlocal pops the top into it; both answer its name, or null (setlocal
// pops in any case).
const char* lua_getlocal(lua_State* L, const lua_Debug* ar, int n);
const char* lua_setlocal(lua_State* L, const lua_Debug* ar, int n);

// Convenience.
inline void lua_pop(lua_State* L, int n)
{
    lua_settop(L, -(n)-1);
}
inline void lua_pushcfunction(lua_State* L, lua_CFunction f)
{
    lua_pushcclosure(L, f, 0);
}
inline void lua_register(lua_State* L, const char* n, lua_CFunction f)
{
    lua_pushstring(L, n);
    lua_pushcfunction(L, f);
    lua_settable(L, LUA_GLOBALSINDEX);
}
inline bool lua_isfunction(lua_State* L, int n)
{
    return lua_type(L, n) == LUA_TFUNCTION;
}
inline bool lua_istable(lua_State* L, int n)
{
    return lua_type(L, n) == LUA_TTABLE;
}
inline bool lua_islightuserdata(lua_State* L, int n)
{
    return lua_type(L, n) == LUA_TLIGHTUSERDATA;
}
inline bool lua_isnil(lua_State* L, int n)
{
    return lua_type(L, n) == LUA_TNIL;
}
inline bool lua_isboolean(lua_State* L, int n)
{
    return lua_type(L, n) == LUA_TBOOLEAN;
}
inline bool lua_isnone(lua_State* L, int n)
{
    return lua_type(L, n) == LUA_TNONE;
}
inline bool lua_isnoneornil(lua_State* L, int n)
{
    return lua_type(L, n) <= 0;
}
inline void lua_getregistry(lua_State* L)
{
    lua_pushvalue(L, LUA_REGISTRYINDEX);
}
