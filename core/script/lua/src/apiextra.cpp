// Embedding-interface extensions: wide-string pushes, the per-type
// metatables, table lengths without the "n" convention, boxed pointers and
// the main thread, whether a thread waits in a yield.
#include "core/script/lua/src/calls.h"
#include "core/script/lua/src/gc.h"
#include "core/script/lua/src/stringtable.h"
#include "core/script/lua/src/table.h"

#include <cmath>
#include <cstring>

using namespace lua;

namespace {

// The table at idx, or null when the index holds anything else.
Table* TableAt(lua_State* L, int idx)
{
    if (lua_type(L, idx) != LUA_TTABLE)
        return nullptr;
    // Through a copy on the top, so every kind of index resolves the same way.
    lua_pushvalue(L, idx);
    Table* t = hvalue(L->top - 1);
    lua_pop(L, 1);
    return t;
}

// Truncation toward zero into an int; NaN and out-of-range values saturate.
int TruncateToInt(double d)
{
    if (std::isnan(d))
        return 0;
    d = std::trunc(d);
    if (d >= 2147483647.0)
        return 2147483647;
    if (d <= -2147483648.0)
        return -2147483647 - 1;
    return int(d);
}

} // namespace

size_t lua_wstrlen(const unsigned short* s)
{
    size_t n = 0;
    while (s[n] != 0)
        n++;
    return n;
}

void lua_pushwstring(lua_State* L, const unsigned short* s)
{
    if (!s)
        lua_pushnil(L);
    else
        lua_pushlwstring(L, s, lua_wstrlen(s));
}

void lua_pushtypemetatable(lua_State* L, int tag)
{
    if (tag >= 0 && tag < NumTypeMeta)
        setobj(L->top, &G(L)->typemeta[tag]);
    else
        setnilvalue(L->top);
    incr_top(L);
}

void lua_settypemetatable(lua_State* L, int tag)
{
    if (lua_type(L, -1) == LUA_TTABLE && tag >= 0 && tag < NumTypeMeta)
        setobj(&G(L)->typemeta[tag], L->top - 1);
    lua_pop(L, 1);
}

int lua_tablelength(lua_State* L, int idx)
{
    Table* t = TableAt(L, idx);
    if (!t)
        return 0;
    TString* nkey = luaS_new(L, "n");
    const Value* n = luaH_getstr(t, nkey);
    if (ttisnumber(n))
        return TruncateToInt(nvalue(n));
    int length = 0;
    for (int i = t->sizearray; i > 0; i--) {
        if (!ttisnil(&t->array[i - 1])) {
            length = i;
            break;
        }
    }
    for (int i = 0; i < sizenode(t); i++) {
        const Node* node = &t->node[i];
        if (ttisnumber(&node->i_key) && !ttisnil(&node->i_val)) {
            int k = TruncateToInt(nvalue(&node->i_key));
            if (k > length)
                length = k;
        }
    }
    return length;
}

void lua_pushboxedpointer(lua_State* L, void* p)
{
    luaC_checkGC(L);
    Udata* u = luaS_newudata(L, sizeof(void*));
    // An odd size word marks the box; the block holds the pointer.
    u->len = 1;
    std::memcpy(udata_block(u), &p, sizeof(p));
    setuvalue(L->top, u);
    incr_top(L);
}

int lua_setboxedpointer(lua_State* L, int idx, void* p)
{
    if (lua_type(L, idx) != LUA_TUSERDATA)
        return 0;
    // Through a copy on the top, so every kind of index resolves the same way.
    lua_pushvalue(L, idx);
    Udata* u = uvalue(L->top - 1);
    lua_pop(L, 1);
    if (!udata_isboxed(u))
        return 0;
    std::memcpy(udata_block(u), &p, sizeof(p));
    return 1;
}

lua_State* lua_mainthread(lua_State* L)
{
    return G(L)->mainthread;
}

int lua_isyielded(lua_State* L)
{
    return L->ci != L->base_ci && (L->ci->state & CI_YIELD) ? 1 : 0;
}

int lua_isclosing(lua_State* L)
{
    return G(L)->closing ? 1 : 0;
}

void lua_setreporter(lua_State* L, lua_Reporter reporter, void* ud)
{
    G(L)->reporter = reporter;
    G(L)->reporterud = ud;
}

void lua_setclosenotice(lua_State* L, lua_CloseNotice notice, void* ud)
{
    G(L)->closenotice = notice;
    G(L)->closenoticeud = ud;
}

lua_CloseNotice lua_getclosenotice(lua_State* L, void** ud)
{
    if (ud)
        *ud = G(L)->closenoticeud;
    return G(L)->closenotice;
}
