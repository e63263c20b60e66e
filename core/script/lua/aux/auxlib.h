#pragma once
// The auxiliary library: argument checks, errors with positions, library
// registration, references, table sizes, string buffers and chunk loading,
// built on the embedding interface only.
//
// Argument checkers raise script errors (they never return on failure), so
// they may only be called from C functions running under a protected call.

#include "lua.h"

#include <cstddef>

struct luaL_reg {
    const char* name;
    lua_CFunction func;
};

// Registers l (terminated by a null name) into the global table libname
// (created when absent; null: the table on the top), each function closed
// over the nup values below it; pops the upvalues and leaves the table.
void luaL_openlib(lua_State* L, const char* libname, const luaL_reg* l, int nup);
// Pushes field e of the metatable of obj and answers 1, or pushes nothing.
int luaL_getmetafield(lua_State* L, int obj, const char* e);
// Calls metamethod e with obj, leaving one result; 0 when there is none.
int luaL_callmeta(lua_State* L, int obj, const char* e);
int luaL_typerror(lua_State* L, int narg, const char* tname);
int luaL_argerror(lua_State* L, int numarg, const char* extramsg);
const char* luaL_checklstring(lua_State* L, int numArg, size_t* l);
const char* luaL_optlstring(lua_State* L, int numArg, const char* def, size_t* l);
lua_Number luaL_checknumber(lua_State* L, int numArg);
lua_Number luaL_optnumber(lua_State* L, int nArg, lua_Number def);
// Units of a wide string argument; a number is accepted and converted in
// place. *l (if given) receives the length in units.
const unsigned short* luaL_checkwstring(lua_State* L, int numArg, size_t* l);

void luaL_checkstack(lua_State* L, int sz, const char* msg);
void luaL_checktype(lua_State* L, int narg, int t);
void luaL_checkany(lua_State* L, int narg);

int luaL_newmetatable(lua_State* L, const char* tname);
void luaL_getmetatable(lua_State* L, const char* tname);
void* luaL_checkudata(lua_State* L, int ud, const char* tname);
// Pushes a new table that is its own metatable with the given __mode
// ("k", "v" or "kv"): a weak table.
void luaL_newweaktable(lua_State* L, const char* mode);

// Pushes "chunk:line: " for the function at level (1: the caller of the
// running C function), or "" when it is not a script function.
void luaL_where(lua_State* L, int lvl);
int luaL_error(lua_State* L, const char* fmt, ...);

// Index of name in the null-terminated list, or -1.
int luaL_findstring(const char* st, const char* const lst[]);

inline constexpr int LUA_NOREF = -2;
inline constexpr int LUA_REFNIL = -1;
int luaL_ref(lua_State* L, int t);
void luaL_unref(lua_State* L, int t, int ref);

// Table sizes: the field "n" when it is a number, else a size set through
// luaL_setn (kept in a weak table of the registry), else the first border.
int luaL_getn(lua_State* L, int t);
void luaL_setn(lua_State* L, int t, int n);

// Loads a script or precompiled file through the installed file opener
// (aux/scriptfile.h); answers 0 with the function pushed, or a status with
// the message pushed (LUA_ERRFILE: "cannot read <name>: <reason>").
int luaL_loadfile(lua_State* L, const char* filename);
int luaL_loadbuffer(lua_State* L, const char* buff, size_t sz, const char* name);

// Load and run; a failure goes to the global _ALERT when it is a function,
// else to the standard error stream. Answer the status.
int lua_dofile(lua_State* L, const char* filename);
int lua_dostring(lua_State* L, const char* str);
int lua_dobuffer(lua_State* L, const char* buff, size_t sz, const char* n);

inline void luaL_argcheck(lua_State* L, bool cond, int numarg, const char* extramsg)
{
    if (!cond)
        luaL_argerror(L, numarg, extramsg);
}
inline const char* luaL_checkstring(lua_State* L, int n)
{
    return luaL_checklstring(L, n, nullptr);
}
inline const char* luaL_optstring(lua_State* L, int n, const char* d)
{
    return luaL_optlstring(L, n, d, nullptr);
}
// Number to integer: truncated toward zero, saturated at the type's range
// (NaN gives 0), so no script value reaches an undefined conversion.
int luaL_numbertoint(lua_Number n);
long luaL_numbertolong(lua_Number n);
inline int luaL_checkint(lua_State* L, int n)
{
    return luaL_numbertoint(luaL_checknumber(L, n));
}
inline long luaL_checklong(lua_State* L, int n)
{
    return luaL_numbertolong(luaL_checknumber(L, n));
}
inline int luaL_optint(lua_State* L, int n, int d)
{
    return luaL_numbertoint(luaL_optnumber(L, n, d));
}
inline long luaL_optlong(lua_State* L, int n, long d)
{
    return luaL_numbertolong(luaL_optnumber(L, n, lua_Number(d)));
}

// String buffer. Bytes (or, for a wide buffer, 16-bit units stored two
// bytes each) collect in `buffer`; when it fills, its contents are pushed as
// a partial string and the partials are joined as they pile up, so a
// buffer uses a few stack slots whatever its length. Between init and
// pushresult the stack above the buffer's partials belongs to the buffer.
inline constexpr int LUAL_BUFFERSIZE = 512;

struct luaL_Buffer {
    char* p; // next free byte
    int lvl; // partial strings on the stack
    int wide;
    lua_State* L;
    char buffer[LUAL_BUFFERSIZE];
};

void luaL_buffinit(lua_State* L, luaL_Buffer* B);
void luaL_wbuffinit(lua_State* L, luaL_Buffer* B);
// Empties the buffer onto the stack and answers its start.
char* luaL_prepbuffer(luaL_Buffer* B);
void luaL_addlstring(luaL_Buffer* B, const char* s, size_t l);
void luaL_addstring(luaL_Buffer* B, const char* s);
void luaL_addlwstring(luaL_Buffer* B, const unsigned short* s, size_t l);
// Appends the string on the top of the stack and pops it.
void luaL_addvalue(luaL_Buffer* B);
// Leaves the collected text (one string) on the stack.
void luaL_pushresult(luaL_Buffer* B);

inline void luaL_putchar(luaL_Buffer* B, char c)
{
    if (B->p >= B->buffer + LUAL_BUFFERSIZE)
        luaL_prepbuffer(B);
    *B->p++ = c;
}
inline void luaL_addsize(luaL_Buffer* B, size_t n)
{
    B->p += n;
}
