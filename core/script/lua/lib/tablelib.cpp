// The table library. Sizes follow luaL_getn/luaL_setn; sort is an
// in-place quicksort (median of three) that detects an inconsistent
// comparison instead of running off the array.
#include "auxlib.h"
#include "lualib.h"

#include <limits>

namespace {

// Checks that argument n is a table and returns its size as luaL_getn reports it; every function
// here that needs a size goes through this.
int AuxGetn(lua_State* L, int n)
{
    luaL_checktype(L, n, LUA_TTABLE);
    return luaL_getn(L, n);
}

int TabForeachi(lua_State* L)
{
    int n = AuxGetn(L, 1);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    // Calls f(i, t[i]) for i = 1..n, reading each element raw; the first non-nil result is left on
    // top and returned, otherwise nothing is returned.
    for (int i = 1; i <= n; i++) {
        lua_pushvalue(L, 2);
        lua_pushnumber(L, i);
        lua_rawgeti(L, 1, i);
        lua_call(L, 2, 1);
        if (!lua_isnil(L, -1))
            return 1;
        lua_pop(L, 1);
    }
    return 0;
}

int TabForeach(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_pushnil(L);
    for (;;) {
        // lua_next replaces the key on top with the next key and pushes its value; once f is
        // pushed, the key and then the value each sit at -3, so two copies of -3 call f(key,
        // value).
        if (lua_next(L, 1) == 0)
            return 0;
        lua_pushvalue(L, 2);
        lua_pushvalue(L, -3);
        lua_pushvalue(L, -3);
        lua_call(L, 2, 1);
        if (!lua_isnil(L, -1))
            return 1;
        // Drops the nil result and the value, leaving the key for the next lua_next.
        lua_pop(L, 2);
    }
}

int TabGetn(lua_State* L)
{
    lua_pushnumber(L, AuxGetn(L, 1));
    return 1;
}

int TabSetn(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_setn(L, 1, luaL_checkint(L, 2));
    return 0;
}

int TabInsert(lua_State* L)
{
    int v = lua_gettop(L);
    int size = AuxGetn(L, 1);
    // Keeps size + 1 from overflowing int.
    if (size == std::numeric_limits<int>::max())
        luaL_error(L, "table overflow");
    int n = size + 1;
    int pos;
    // With two arguments the value goes after the last element; otherwise argument 2 is the
    // position and argument 3 the value, and a position past the end raises the size to that
    // position.
    if (v == 2) {
        pos = n;
    } else {
        pos = luaL_checkint(L, 2);
        if (pos > n)
            n = pos;
        v = 3;
    }
    luaL_setn(L, 1, n);
    // Shifts a[pos..n-1] up one slot, from the top down. Example: size 3, insert at 2 gives n = 4;
    // the loop copies a[3] to a[4] and a[2] to a[3], then a[2] takes the value.
    while (--n >= pos) {
        lua_rawgeti(L, 1, n);
        lua_rawseti(L, 1, n + 1);
    }
    lua_pushvalue(L, v);
    lua_rawseti(L, 1, pos);
    return 0;
}

int TabRemove(lua_State* L)
{
    int n = AuxGetn(L, 1);
    int pos = luaL_optint(L, 2, n);
    // An empty table returns no values; for the others the size is lowered before any element
    // moves.
    if (n <= 0)
        return 0;
    luaL_setn(L, 1, n - 1);
    // a[pos] stays on the stack as the result while the later elements shift down one and the old
    // last slot is set to nil.
    lua_rawgeti(L, 1, pos);
    for (; pos < n; pos++) {
        lua_rawgeti(L, 1, pos + 1);
        lua_rawseti(L, 1, pos);
    }
    lua_pushnil(L);
    lua_rawseti(L, 1, n);
    return 1;
}

int TabConcat(lua_State* L)
{
    size_t lsep;
    const char* sep = luaL_optlstring(L, 2, "", &lsep);
    luaL_checktype(L, 1, LUA_TTABLE);
    // The range defaults to 1..getn; an empty range gives the empty string, and the separator goes
    // only between elements, never after the last.
    int i = luaL_optint(L, 3, 1);
    int last = luaL_optint(L, 4, luaL_getn(L, 1));
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (; i <= last; i++) {
        lua_rawgeti(L, 1, i);
        // Any value lua_isstring accepts passes, so numbers and wide strings are appended as well
        // as strings.
        luaL_argcheck(L, lua_isstring(L, -1), 1, "table contains non-strings");
        luaL_addvalue(&b);
        if (i != last)
            luaL_addlstring(&b, sep, lsep);
    }
    luaL_pushresult(&b);
    return 1;
}

// Pops the top value into a[i] and the one below it into a[j]; with a[i] then a[j] pushed, this
// swaps the two elements.
void Set2(lua_State* L, int i, int j)
{
    lua_rawseti(L, 1, i);
    lua_rawseti(L, 1, j);
}

// Compares the values at negative indices a and b. Pushing the comparator shifts a by one, and
// pushing the first value shifts b by two more, hence a - 1 and b - 2. With nil at index 2 the
// built-in less-than decides.
bool SortComp(lua_State* L, int a, int b)
{
    if (!lua_isnil(L, 2)) {
        lua_pushvalue(L, 2);
        lua_pushvalue(L, a - 1);
        lua_pushvalue(L, b - 2);
        lua_call(L, 2, 1);
        bool res = lua_toboolean(L, -1);
        lua_pop(L, 1);
        return res;
    }
    return lua_lessthan(L, a, b);
}

void AuxSort(lua_State* L, int l, int u)
{
    while (l < u) {
        // Order a[l], a[(l+u)/2], a[u]; the middle one becomes the pivot.
        lua_rawgeti(L, 1, l);
        lua_rawgeti(L, 1, u);
        // With a[u] at -1 and a[l] at -2, a[u] < a[l] swaps them, else both are popped; a
        // two-element range is finished here.
        if (SortComp(L, -1, -2))
            Set2(L, l, u);
        else
            lua_pop(L, 2);
        if (u - l == 1)
            break;
        int i = l + (u - l) / 2;
        lua_rawgeti(L, 1, i);
        lua_rawgeti(L, 1, l);
        // a[i] < a[l] swaps them; otherwise a[u] is compared with a[i]. After this a three-element
        // range is fully ordered.
        if (SortComp(L, -2, -1)) {
            Set2(L, i, l);
        } else {
            lua_pop(L, 1);
            lua_rawgeti(L, 1, u);
            if (SortComp(L, -1, -2))
                Set2(L, i, u);
            else
                lua_pop(L, 2);
        }
        if (u - l == 2)
            break;
        // Pushes P twice and then a[u-1]; Set2 stores a[u-1] at i and P at u-1, leaving one copy
        // of P on the stack for the comparisons.
        lua_rawgeti(L, 1, i);
        lua_pushvalue(L, -1);
        lua_rawgeti(L, 1, u - 1);
        Set2(L, i, u - 1);
        // a[l] <= P == a[u-1] <= a[u]; partition a[l+1 .. u-2].
        i = l;
        int j = u - 1;
        for (;;) {
            // With P at -2, i advances while a[i] < P. a[u] >= P stops a consistent comparison, so
            // i passing u means the order function contradicts itself.
            while (lua_rawgeti(L, 1, ++i), SortComp(L, -1, -2)) {
                if (i > u)
                    luaL_error(L, "invalid order function for sorting");
                lua_pop(L, 1);
            }
            // With P at -3, below a[i] and a[j], j moves down while P < a[j]; a[l] <= P stops a
            // consistent comparison before l.
            while (lua_rawgeti(L, 1, --j), SortComp(L, -3, -1)) {
                if (j < l)
                    luaL_error(L, "invalid order function for sorting");
                lua_pop(L, 1);
            }
            // Once the indices cross, the partition is done; the three values popped are P, a[i]
            // and a[j].
            if (j < i) {
                lua_pop(L, 3);
                break;
            }
            Set2(L, i, j);
        }
        // Moves P from u-1 to its final slot i and the value at i to u-1.
        lua_rawgeti(L, 1, u - 1);
        lua_rawgeti(L, 1, i);
        Set2(L, u - 1, i);
        // Recurse into the smaller part, loop on the larger one.
        if (i - l < u - i) {
            j = l;
            i = i - 1;
            l = i + 2;
        } else {
            j = i + 1;
            i = u;
            u = j - 2;
        }
        AuxSort(L, j, i);
    }
}

int TabSort(lua_State* L)
{
    int n = AuxGetn(L, 1);
    // Reserves stack room for the temporaries a partition step and a comparator call hold.
    luaL_checkstack(L, 40, "");
    if (!lua_isnoneornil(L, 2))
        luaL_checktype(L, 2, LUA_TFUNCTION);
    // Truncating to two puts the comparator or nil at index 2 with nothing above it, as SortComp's
    // negative indices expect; an n of 0 or 1 never enters AuxSort's loop.
    lua_settop(L, 2);
    AuxSort(L, 1, n);
    return 0;
}

// The registration list ends with a null pair.
const luaL_reg TabFuncs[] = {
    {"concat", TabConcat}, {"foreach", TabForeach}, {"foreachi", TabForeachi},
    {"getn", TabGetn},     {"setn", TabSetn},       {"sort", TabSort},
    {"insert", TabInsert}, {"remove", TabRemove},   {nullptr, nullptr},
};

} // namespace

int luaopen_table(lua_State* L)
{
    // luaL_openlib leaves the library table on the stack; it is popped so the opener returns no
    // values.
    luaL_openlib(L, LUA_TABLIBNAME, TabFuncs, 0);
    lua_pop(L, 1);
    return 0;
}
