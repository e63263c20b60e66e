// The embedding interface over the internals. Indices are resolved against
// the running function's frame; arguments are trusted as in the published
// interface, apart from index validity where the answer has a defined
// "none" form.
#include "core/script/lua/src/calls.h"
#include "core/script/lua/src/debug.h"
#include "core/script/lua/src/func.h"
#include "core/script/lua/src/gc.h"
#include "core/script/lua/src/stringtable.h"
#include "core/script/lua/src/table.h"
#include "core/script/lua/src/vm.h"
#include "core/script/lua/src/zio.h"

#include <cstring>

using namespace lua;

namespace {

// Indices below this read registry entries by integer key: RegistryEntryIndex - k reads key k, so
// -40005 reads key 5.
constexpr int RegistryEntryIndex = -40000;
// The most values lua_checkstack lets a frame hold above its base.
constexpr int MaxCStack = 2048;

// Resolves a non-positive index. Anything above LUA_REGISTRYINDEX counts back from the top, so -1
// is the top value. Next come the registry and globals pseudo-indices, then registry entries, and
// otherwise the running C function's upvalues.
Value* negindex(lua_State* L, int idx)
{
    if (idx > LUA_REGISTRYINDEX)
        return L->top + idx;
    switch (idx) {
    case LUA_REGISTRYINDEX:
        return registry(L);
    case LUA_GLOBALSINDEX:
        return gt(L);
    default: {
        // Below the upvalue indices: registry entries by integer key, read-only.
        if (idx < RegistryEntryIndex)
            return const_cast<Value*>(luaH_getnum(hvalue(registry(L)), RegistryEntryIndex - idx));
        Closure* func = clvalue(L->base - 1);
        // Upvalue k lives at LUA_GLOBALSINDEX - k; a number beyond the closure's count, or a
        // script function, gives null.
        idx = LUA_GLOBALSINDEX - idx;
        if (func->isC && idx <= func->nupvalues)
            return &cl_upvalue(func)[idx - 1];
        return nullptr;
    }
    }
}

// The slot for idx, or null when the index names no value.
Value* luaA_indexAcceptable(lua_State* L, int idx)
{
    // A positive index at or past the top names no value, which lets the queries report LUA_TNONE
    // or a false answer.
    if (idx > 0) {
        StkId o = L->base + (idx - 1);
        return o >= L->top ? nullptr : o;
    }
    return negindex(L, idx);
}

Value* luaA_index(lua_State* L, int idx)
{
    // Unlike luaA_indexAcceptable, a positive index is not checked against the top; callers must
    // name a slot that exists.
    if (idx > 0)
        return L->base + (idx - 1);
    return negindex(L, idx);
}

// Pushes grow the stack on their own once the frame's room is used up, so
// engine code may push without lua_checkstack.
void api_incr_top(lua_State* L)
{
    // Grows the stack only when the top has left the frame's reserved room and reached the last
    // usable slot.
    if (L->top >= L->ci->top && L->top >= L->stack_last - 1)
        luaD_growstack(L, 1);
    L->top++;
}

const Value* valueAt(lua_State* L, int idx)
{
    const Value* o = luaA_indexAcceptable(L, idx);
    // An absent index reads as the shared nil object, so pushing it pushes nil.
    return o ? o : &luaO_nilobject;
}

} // namespace

lua_CFunction lua_atpanic(lua_State* L, lua_CFunction panicf)
{
    // Returns the previous panic function so the caller can restore it.
    lua_CFunction old = G(L)->panic;
    G(L)->panic = panicf;
    return old;
}

lua_State* lua_newthread(lua_State* L)
{
    luaC_checkGC(L);
    lua_State* L1 = luaE_newthread(L);
    setthvalue(L->top, L1);
    api_incr_top(L);
    return L1;
}

int lua_gettop(lua_State* L)
{
    return int(L->top - L->base);
}

void lua_settop(lua_State* L, int idx)
{
    // A non-negative index fills any new slots with nil. A negative one counts from the top: -1
    // leaves the stack as it is, and -2 pops one value.
    if (idx >= 0) {
        while (L->top < L->base + idx)
            setnilvalue(L->top++);
        L->top = L->base + idx;
    } else {
        L->top += idx + 1;
    }
}

void lua_remove(lua_State* L, int idx)
{
    StkId p = luaA_index(L, idx);
    // Each value above idx moves down one slot, overwriting idx, and the top drops by one.
    while (++p < L->top)
        setobj(p - 1, p);
    L->top--;
}

void lua_insert(lua_State* L, int idx)
{
    StkId p = luaA_index(L, idx);
    // Shifts the values from idx up one slot, then copies the old top value, now one past the top,
    // into idx; the count does not change.
    for (StkId q = L->top; q > p; q--)
        setobj(q, q - 1);
    setobj(p, L->top);
}

void lua_replace(lua_State* L, int idx)
{
    // Pops the top value into the slot at idx.
    setobj(luaA_index(L, idx), L->top - 1);
    L->top--;
}

void lua_pushvalue(lua_State* L, int idx)
{
    setobj(L->top, valueAt(L, idx));
    api_incr_top(L);
}

int lua_checkstack(lua_State* L, int size)
{
    // A C function's frame holds at most MaxCStack values this way.
    if (size < 0 || (L->top - L->base) + size > MaxCStack)
        return 0;
    // After growing, raises the frame's limit so the next pushes stay inside it.
    luaD_checkstack(L, size);
    if (L->ci->top < L->top + size)
        L->ci->top = L->top + size;
    return 1;
}

void lua_xmove(lua_State* from, lua_State* to, int n)
{
    if (from == to)
        return;
    // The n values keep their order: the lowest is copied first, onto the top of to.
    from->top -= n;
    for (int i = 0; i < n; i++) {
        setobj(to->top, from->top + i);
        api_incr_top(to);
    }
}

int lua_type(lua_State* L, int idx)
{
    const Value* o = luaA_indexAcceptable(L, idx);
    return o == nullptr ? LUA_TNONE : ttype(o);
}

const char* lua_typename(lua_State*, int t)
{
    return t == LUA_TNONE ? "no value" : luaT_typename(t);
}

int lua_iscfunction(lua_State* L, int idx)
{
    const Value* o = luaA_indexAcceptable(L, idx);
    return o != nullptr && iscfunction(o);
}

int lua_isnumber(lua_State* L, int idx)
{
    Value n;
    const Value* o = luaA_indexAcceptable(L, idx);
    return o != nullptr && luaV_tonumber(o, &n) != nullptr;
}

int lua_isstring(lua_State* L, int idx)
{
    int t = lua_type(L, idx);
    // Numbers and wide strings count as strings, since both convert.
    return t == LUA_TSTRING || t == LUA_TNUMBER || t == LUA_TWSTRING;
}

int lua_isuserdata(lua_State* L, int idx)
{
    const Value* o = luaA_indexAcceptable(L, idx);
    return o != nullptr && (ttisuserdata(o) || ttislightuserdata(o));
}

int lua_rawequal(lua_State* L, int index1, int index2)
{
    const Value* o1 = luaA_indexAcceptable(L, index1);
    const Value* o2 = luaA_indexAcceptable(L, index2);
    // An absent index makes each of these comparisons false.
    return o1 && o2 && luaO_rawequalObj(o1, o2);
}

int lua_equal(lua_State* L, int index1, int index2)
{
    const Value* o1 = luaA_indexAcceptable(L, index1);
    const Value* o2 = luaA_indexAcceptable(L, index2);
    return o1 && o2 && equalobj(L, o1, o2);
}

int lua_lessthan(lua_State* L, int index1, int index2)
{
    const Value* o1 = luaA_indexAcceptable(L, index1);
    const Value* o2 = luaA_indexAcceptable(L, index2);
    return o1 && o2 && luaV_lessthan(L, o1, o2);
}

lua_Number lua_tonumber(lua_State* L, int idx)
{
    Value n;
    const Value* o = luaA_indexAcceptable(L, idx);
    // A value that is not a number and does not convert gives 0.
    if (o != nullptr && (o = luaV_tonumber(o, &n)) != nullptr)
        return nvalue(o);
    return 0;
}

int lua_toboolean(lua_State* L, int idx)
{
    const Value* o = luaA_indexAcceptable(L, idx);
    return o != nullptr && !l_isfalse(o);
}

const char* lua_tostring(lua_State* L, int idx)
{
    StkId o = luaA_indexAcceptable(L, idx);
    if (o == nullptr)
        return nullptr;
    if (ttisstring(o))
        return svalue(o);
    // luaV_tostring converts a number in its stack slot, so the value at idx itself becomes a
    // string.
    if (luaV_tostring(L, o)) {
        // Read before collecting: a collection may move the stack.
        const char* s = svalue(o);
        luaC_checkGC(L);
        return s;
    }
    return nullptr;
}

size_t lua_strlen(lua_State* L, int idx)
{
    StkId o = luaA_indexAcceptable(L, idx);
    if (o == nullptr)
        return 0;
    // Strings and wide strings both report their stored length; a number is converted in place
    // first.
    if (ttisstring(o) || ttiswstring(o))
        return tsvalue(o)->len;
    if (luaV_tostring(L, o)) {
        size_t len = tsvalue(o)->len;
        luaC_checkGC(L);
        return len;
    }
    return 0;
}

const unsigned short* lua_towstring(lua_State* L, int idx)
{
    StkId o = luaA_indexAcceptable(L, idx);
    if (o == nullptr)
        return nullptr;
    // A convertible value is turned into a wide string in its slot, as lua_tostring does for
    // strings.
    if (ttiswstring(o) || luaV_towstring(L, o))
        return getwstr(tsvalue(o));
    return nullptr;
}

lua_CFunction lua_tocfunction(lua_State* L, int idx)
{
    StkId o = luaA_indexAcceptable(L, idx);
    return (o == nullptr || !iscfunction(o)) ? nullptr : clvalue(o)->f;
}

void* lua_touserdata(lua_State* L, int idx)
{
    StkId o = luaA_indexAcceptable(L, idx);
    if (o == nullptr)
        return nullptr;
    if (ttisuserdata(o)) {
        Udata* u = uvalue(o);
        // A boxed userdata stores a pointer in its block; that stored pointer is returned instead
        // of the block's address.
        if (udata_isboxed(u)) {
            void* p;
            std::memcpy(&p, udata_block(u), sizeof(p));
            return p;
        }
        return udata_block(u);
    }
    if (ttislightuserdata(o))
        return pvalue(o);
    return nullptr;
}

lua_State* lua_tothread(lua_State* L, int idx)
{
    StkId o = luaA_indexAcceptable(L, idx);
    return (o == nullptr || !ttisthread(o)) ? nullptr : thvalue(o);
}

const void* lua_topointer(lua_State* L, int idx)
{
    StkId o = luaA_indexAcceptable(L, idx);
    if (o == nullptr)
        return nullptr;
    switch (ttype(o)) {
    case LUA_TTABLE:
    case LUA_TFUNCTION:
    case LUA_TTHREAD:
        return gcvalue(o);
    case LUA_TUSERDATA:
    case LUA_TLIGHTUSERDATA:
        // Userdata goes through lua_touserdata, so a box yields the pointer it holds.
        return lua_touserdata(L, idx);
    default:
        return nullptr;
    }
}

void lua_pushnil(lua_State* L)
{
    setnilvalue(L->top);
    api_incr_top(L);
}

void lua_pushnumber(lua_State* L, lua_Number n)
{
    setnvalue(L->top, n);
    api_incr_top(L);
}

void lua_pushlstring(lua_State* L, const char* s, size_t len)
{
    luaC_checkGC(L);
    setsvalue(L->top, luaS_newlstr(L, s, len));
    api_incr_top(L);
}

void lua_pushstring(lua_State* L, const char* s)
{
    // A null string pushes nil.
    if (s == nullptr)
        lua_pushnil(L);
    else
        lua_pushlstring(L, s, std::strlen(s));
}

void lua_pushlwstring(lua_State* L, const unsigned short* s, size_t len)
{
    luaC_checkGC(L);
    setsvalue(L->top, luaS_newlwstr(L, reinterpret_cast<const wchar16*>(s), len));
    api_incr_top(L);
}

const char* lua_pushvfstring(lua_State* L, const char* fmt, va_list argp)
{
    luaC_checkGC(L);
    return luaO_pushvfstring(L, fmt, argp);
}

const char* lua_pushfstring(lua_State* L, const char* fmt, ...)
{
    luaC_checkGC(L);
    va_list argp;
    va_start(argp, fmt);
    const char* ret = luaO_pushvfstring(L, fmt, argp);
    va_end(argp);
    return ret;
}

void lua_pushcclosure(lua_State* L, lua_CFunction fn, int n)
{
    luaC_checkGC(L);
    Closure* cl = luaF_newCclosure(L, n);
    cl->f = fn;
    // The top n values become the upvalues in order, upvalue 1 from the lowest, and are popped;
    // the closure takes their place.
    L->top -= n;
    while (n--)
        setobj(&cl_upvalue(cl)[n], L->top + n);
    setclvalue(L->top, cl);
    api_incr_top(L);
}

void lua_pushboolean(lua_State* L, int b)
{
    setbvalue(L->top, b != 0);
    api_incr_top(L);
}

void lua_pushlightuserdata(lua_State* L, void* p)
{
    setpvalue(L->top, p);
    api_incr_top(L);
}

void lua_gettable(lua_State* L, int idx)
{
    StkId t = luaA_index(L, idx);
    // The key on top is replaced by the value, with metamethods applied; lua_rawget below skips
    // them.
    const Value* v = luaV_gettable(L, t, L->top - 1, 0);
    setobj(L->top - 1, v);
}

void lua_rawget(lua_State* L, int idx)
{
    StkId t = luaA_index(L, idx);
    setobj(L->top - 1, luaH_get(hvalue(t), L->top - 1));
}

void lua_rawgeti(lua_State* L, int idx, int n)
{
    StkId o = luaA_index(L, idx);
    // Pushes t[n] without metamethods.
    setobj(L->top, luaH_getnum(hvalue(o), n));
    api_incr_top(L);
}

void lua_newtable(lua_State* L)
{
    luaC_checkGC(L);
    sethvalue(L->top, luaH_new(L, 0, 0));
    api_incr_top(L);
}

int lua_getmetatable(lua_State* L, int objindex)
{
    const Value* obj = luaA_indexAcceptable(L, objindex);
    Table* mt = obj ? luaT_getmetatable(L, obj) : nullptr;
    if (mt == nullptr)
        return 0;
    sethvalue(L->top, mt);
    api_incr_top(L);
    return 1;
}

void lua_getfenv(lua_State* L, int idx)
{
    StkId o = luaA_index(L, idx);
    // Only script functions carry an environment; any other value yields the globals table.
    setobj(L->top, (ttisfunction(o) && !clvalue(o)->isC) ? &clvalue(o)->g : gt(L));
    api_incr_top(L);
}

void lua_settable(lua_State* L, int idx)
{
    StkId t = luaA_index(L, idx);
    luaV_settable(L, t, L->top - 2, L->top - 1);
    L->top -= 2;
}

void lua_rawset(lua_State* L, int idx)
{
    StkId t = luaA_index(L, idx);
    setobj(luaH_set(L, hvalue(t), L->top - 2), L->top - 1);
    L->top -= 2;
}

void lua_rawseti(lua_State* L, int idx, int n)
{
    StkId o = luaA_index(L, idx);
    setobj(luaH_setnum(L, hvalue(o), n), L->top - 1);
    L->top--;
}

int lua_setmetatable(lua_State* L, int objindex)
{
    StkId obj = luaA_index(L, objindex);
    StkId mt = L->top - 1;
    // A nil metatable selects the default metatable, and any other non-table fails. Only tables
    // and userdata accept one, and the value on top is popped in every case.
    Table* m = ttisnil(mt) ? hvalue(&G(L)->_defaultmeta) : ttistable(mt) ? hvalue(mt) : nullptr;
    int res = 1;
    if (m == nullptr)
        res = 0;
    else if (ttistable(obj))
        hvalue(obj)->metatable = m;
    else if (ttisuserdata(obj))
        uvalue(obj)->metatable = m;
    else
        res = 0;
    L->top--;
    return res;
}

int lua_setfenv(lua_State* L, int idx)
{
    StkId o = luaA_index(L, idx);
    // The table is popped whether or not it is accepted; C functions and non-functions give 0.
    L->top--;
    if (!ttistable(L->top) || !ttisfunction(o) || clvalue(o)->isC)
        return 0;
    setobj(&clvalue(o)->g, L->top);
    return 1;
}

void lua_call(lua_State* L, int nargs, int nresults)
{
    // The function sits just below its nargs arguments.
    StkId func = L->top - (nargs + 1);
    luaD_call(L, func, nresults);
}

namespace {

struct CallS {
    StkId func;
    int nresults;
};

void f_call(lua_State* L, void* ud)
{
    CallS* c = static_cast<CallS*>(ud);
    luaD_call(L, c->func, c->nresults);
}

struct CCallS {
    lua_CFunction func;
    void* ud;
};

void f_Ccall(lua_State* L, void* ud)
{
    CCallS* c = static_cast<CCallS*>(ud);
    // Wraps func in a closure with no upvalues and calls it with ud as one light-userdata
    // argument, keeping no results.
    Closure* cl = luaF_newCclosure(L, 0);
    cl->f = c->func;
    setclvalue(L->top, cl);
    incr_top(L);
    setpvalue(L->top, c->ud);
    incr_top(L);
    luaD_call(L, L->top - 2, 0);
}

} // namespace

int lua_pcall(lua_State* L, int nargs, int nresults, int errfunc)
{
    // An errfunc of 0 means no handler. Otherwise its slot is saved as an offset, which stays
    // valid if the stack is reallocated.
    ptrdiff_t func = errfunc == 0 ? 0 : savestack(L, luaA_index(L, errfunc));
    CallS c;
    c.func = L->top - (nargs + 1);
    c.nresults = nresults;
    // On an error the stack is cut back to the function's slot, and the error message is placed
    // there.
    return luaD_pcall(L, f_call, &c, savestack(L, c.func), func);
}

int lua_cpcall(lua_State* L, lua_CFunction func, void* ud)
{
    CCallS c{func, ud};
    return luaD_pcall(L, f_Ccall, &c, savestack(L, L->top), 0);
}

int lua_load(lua_State* L, lua_Chunkreader reader, void* data, const char* chunkname)
{
    // A missing chunk name becomes "?".
    if (!chunkname)
        chunkname = "?";
    TZio z(L, reader, data, chunkname);
    return luaD_protectedparser(L, &z, chunkname);
}

int lua_getgcthreshold(lua_State* L)
{
    // Threshold and count are reported in kilobytes, so 5000 bytes reads as 4.
    return int(G(L)->GCthreshold >> 10);
}

int lua_getgccount(lua_State* L)
{
    return int(G(L)->nblocks >> 10);
}

void lua_setgcthreshold(lua_State* L, int newthreshold)
{
    // A negative threshold is clamped to 0; the argument is in kilobytes, so 3 sets 3072 bytes.
    if (newthreshold < 0)
        newthreshold = 0;
    G(L)->GCthreshold = lu_mem(newthreshold) << 10;
    luaC_checkGC(L);
}

int lua_error(lua_State* L)
{
    luaG_errormsg(L);
}

int lua_next(lua_State* L, int idx)
{
    StkId t = luaA_index(L, idx);
    // luaH_next reads the key on top, writes the next key there and its value above it; at the end
    // the old key is popped.
    int more = luaH_next(L, hvalue(t), L->top - 1);
    if (more)
        api_incr_top(L);
    else
        L->top -= 1;
    return more;
}

void lua_concat(lua_State* L, int n)
{
    // With n of 2 or more, the top n values are joined into the lowest slot and the rest are
    // popped. n = 0 pushes the empty string, and n = 1 leaves the value as it is.
    if (n >= 2) {
        luaC_checkGC(L);
        luaV_concat(L, n, int(L->top - L->base) - 1);
        L->top -= n - 1;
    } else if (n == 0) {
        setsvalue(L->top, luaS_newlstr(L, "", 0));
        api_incr_top(L);
    }
}

void* lua_newuserdata(lua_State* L, size_t size)
{
    luaC_checkGC(L);
    Udata* u = luaS_newudata(L, size);
    setuvalue(L->top, u);
    api_incr_top(L);
    // Returns the block's address while the new userdata stays pushed.
    return udata_block(u);
}
