// The instruction loop and the operations behind it.
//
// Dispatch is threaded: each opcode's code ends by fetching the next
// instruction and jumping through a table of label addresses (GCC and Clang's
// computed goto), indexed by the instruction's low byte, so every opcode has
// its own indirect jump for the branch predictor; other compilers get the
// same cases as a switch in a loop. The macros VMCASE, VMNEXT, VMDEFAULT and
// VMDISPATCH are all that differs between the two.
//
// The frame lives in locals: `pc`, `base`, the constants `k` and the
// closure. `ci->savedpc` (the error position, the debug interface's current
// line) is written only before what can raise, call or collect, and `base`
// is reloaded after any of those: a metamethod can grow the stack, a
// collection can shrink the stack and the CallInfo array (which is why the
// loop keeps no CallInfo pointer). The inline paths make no calls at all, and
// the instruction `i` and its register `ra` are never needed after one, so
// the compiler can keep the frame in registers.
//
// Each opcode has its number (and string, raw-table) path inline and falls
// back to the general routines for coercions and metamethods. Script-to-
// script calls stay inside one loop: OP_CALL pushes the callee's frame
// inline and reloads the locals, OP_RETURN pops it and resumes the caller,
// until the frame the loop was entered for returns. While a script frame
// runs, L->top is its ci->top, so every register is seen by the collector.
#include "core/script/lua/src/vm.h"

#include "core/script/lua/src/calls.h"
#include "core/script/lua/src/debug.h"
#include "core/script/lua/src/func.h"
#include "core/script/lua/src/gc.h"
#include "core/script/lua/src/stringtable.h"
#include "core/script/lua/src/table.h"
#include "core/script/lua/src/tagmethods.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

namespace lua {

namespace {

constexpr int MaxTagLoop = 100;

// The 32-bit pattern of a number: truncated toward zero to 64 bits (0 when
// out of range, infinite or NaN), low 32 bits kept.
uint32_t tobits(double d)
{
    if (!(d > -9223372036854775808.0 && d < 9223372036854775808.0))
        return 0;
    return uint32_t(uint64_t(int64_t(d)));
}

void callTMres(lua_State* L, const Value* f, const Value* p1, const Value* p2)
{
    setobj(L->top, f);
    setobj(L->top + 1, p1);
    setobj(L->top + 2, p2);
    luaD_checkstack(L, 3);
    L->top += 3;
    luaD_call(L, L->top - 3, 1);
    L->top--;
}

void callTM(lua_State* L, const Value* f, const Value* p1, const Value* p2, const Value* p3)
{
    setobj(L->top, f);
    setobj(L->top + 1, p1);
    setobj(L->top + 2, p2);
    setobj(L->top + 3, p3);
    luaD_checkstack(L, 4);
    L->top += 4;
    luaD_call(L, L->top - 4, 0);
}

// The metamethod of a binary operation; the first operand's per-type table
// (never a function) counts as absent so the second operand's one is used.
bool call_binTM(lua_State* L, const Value* p1, const Value* p2, StkId res, TMS event)
{
    ptrdiff_t result = savestack(L, res);
    const Value* tm = luaT_gettmbyobj(L, p1, event);
    if (ttisnil(tm) || (!ttisfunction(tm) && !ttistable(p1) && !ttisuserdata(p1)))
        tm = luaT_gettmbyobj(L, p2, event);
    if (!ttisfunction(tm))
        return false;
    callTMres(L, tm, p1, p2);
    res = restorestack(L, result);
    setobj(res, L->top);
    return true;
}

const Value* get_compTM(lua_State* L, Table* mt1, Table* mt2, TMS event)
{
    const Value* tm1 = fasttm(L, mt1, event);
    if (tm1 == nullptr)
        return nullptr;
    if (mt1 == mt2)
        return tm1;
    const Value* tm2 = fasttm(L, mt2, event);
    if (tm2 == nullptr)
        return nullptr;
    if (luaO_rawequalObj(tm1, tm2))
        return tm1;
    return nullptr;
}

int call_orderTM(lua_State* L, const Value* p1, const Value* p2, TMS event)
{
    const Value* tm1 = luaT_gettmbyobj(L, p1, event);
    if (!ttisfunction(tm1))
        return -1;
    const Value* tm2 = luaT_gettmbyobj(L, p2, event);
    if (!luaO_rawequalObj(tm1, tm2))
        return -1;
    callTMres(L, tm1, p1, p2);
    return !l_isfalse(L->top);
}

// Compares strings with embedded zeros, segment by segment with strcoll.
int l_strcmp(const TString* ls, const TString* rs)
{
    const char* l = getstr(ls);
    size_t ll = ls->len;
    const char* r = getstr(rs);
    size_t lr = rs->len;
    for (;;) {
        int temp = std::strcoll(l, r);
        if (temp != 0)
            return temp;
        size_t len = std::strlen(l);
        if (len == lr)
            return (len == ll) ? 0 : 1;
        if (len == ll)
            return -1;
        len++;
        l += len;
        ll -= len;
        r += len;
        lr -= len;
    }
}

int luaV_lessequal(lua_State* L, const Value* l, const Value* r)
{
    if (ttype(l) != ttype(r))
        luaG_ordererror(L, l, r);
    if (ttisnumber(l))
        return nvalue(l) <= nvalue(r);
    if (ttisstring(l))
        return l_strcmp(tsvalue(l), tsvalue(r)) <= 0;
    int res = call_orderTM(L, l, r, TM_LE);
    if (res != -1)
        return res;
    res = call_orderTM(L, r, l, TM_LT);
    if (res != -1)
        return !res;
    luaG_ordererror(L, l, r);
}

void Arith(lua_State* L, StkId ra, const Value* rb, const Value* rc, TMS op)
{
    Value tempb, tempc;
    const Value* b;
    const Value* c;
    if ((b = luaV_tonumber(rb, &tempb)) != nullptr && (c = luaV_tonumber(rc, &tempc)) != nullptr) {
        switch (op) {
        case TM_ADD:
            setnvalue(ra, nvalue(b) + nvalue(c));
            break;
        case TM_SUB:
            setnvalue(ra, nvalue(b) - nvalue(c));
            break;
        case TM_MUL:
            setnvalue(ra, nvalue(b) * nvalue(c));
            break;
        case TM_DIV:
            setnvalue(ra, nvalue(b) / nvalue(c));
            break;
        case TM_POW: {
            const Value* f = luaH_getstr(hvalue(gt(L)), G(L)->tmname[TM_POW]);
            ptrdiff_t res = savestack(L, ra);
            if (!ttisfunction(f))
                luaG_runerror(L, "`__pow' (`^' operator) is not a function");
            Value bv = *b;
            Value cv = *c;
            callTMres(L, f, &bv, &cv);
            ra = restorestack(L, res);
            setobj(ra, L->top);
            break;
        }
        default:
            break;
        }
    } else if (!call_binTM(L, rb, rc, ra, op)) {
        luaG_aritherror(L, rb, rc);
    }
}

// Converts a number in place to a wide string ("%.14g", one unit per byte).
bool towstring(lua_State* L, StkId obj)
{
    if (!ttisnumber(obj))
        return false;
    char s[NumberTextSize];
    int n = luaO_number2str(nvalue(obj), s);
    wchar16 w[NumberTextSize];
    for (int i = 0; i < n; i++)
        w[i] = static_cast<unsigned char>(s[i]);
    setsvalue(obj, luaS_newlwstr(L, w, size_t(n)));
    return true;
}

} // namespace

const Value* luaV_tonumber(const Value* obj, Value* n)
{
    double num;
    if (ttisnumber(obj))
        return obj;
    if (ttisstring(obj) && luaO_str2d(svalue(obj), &num)) {
        setnvalue(n, num);
        return n;
    }
    if (ttiswstring(obj) && luaO_wstr2d(getwstr(tsvalue(obj)), &num)) {
        setnvalue(n, num);
        return n;
    }
    return nullptr;
}

int luaV_tostring(lua_State* L, StkId obj)
{
    if (!ttisnumber(obj))
        return 0;
    char s[NumberTextSize];
    int n = luaO_number2str(nvalue(obj), s);
    setsvalue(obj, luaS_newlstr(L, s, size_t(n)));
    return 1;
}

int luaV_towstring(lua_State* L, StkId obj)
{
    return towstring(L, obj) ? 1 : 0;
}

namespace {

// luaV_gettable; `missed` says t is a table whose own slot for key is
// already known to be nil.
const Value* gettable(lua_State* L, const Value* t, Value* key, int loop, bool missed)
{
    // Each step along a chain of "__index" tables counts as a level.
    Value mtv;
    for (;; loop++, missed = false) {
        if (loop > MaxTagLoop)
            luaG_runerror(L, "loop in gettable");
        const Value* tm;
        if (ttistable(t)) {
            if (!missed) {
                const Value* v = luaH_get(hvalue(t), key);
                if (!ttisnil(v))
                    return v;
            }
            tm = fasttm(L, hvalue(t)->metatable, TM_INDEX);
            if (tm == nullptr)
                return &luaO_nilobject;
        } else {
            tm = luaT_gettmbyobj(L, t, TM_INDEX);
            if (ttisnil(tm)) {
                // No "__index": a metatable itself answers the key.
                Table* mt = luaT_getmetatable(L, t);
                if (mt == nullptr)
                    luaG_typeerror(L, t, "index");
                sethvalue(&mtv, mt);
                t = &mtv;
                continue;
            }
        }
        if (ttisfunction(tm)) {
            callTMres(L, tm, t, key);
            return L->top;
        }
        t = tm;
    }
}

} // namespace

const Value* luaV_gettable(lua_State* L, const Value* t, Value* key, int loop)
{
    return gettable(L, t, key, loop, false);
}

void luaV_settable(lua_State* L, const Value* t, Value* key, StkId val)
{
    const Value* tm;
    int loop = 0;
    do {
        if (ttistable(t)) {
            Table* h = hvalue(t);
            Value* oldval = luaH_set(L, h, key);
            if (!ttisnil(oldval) || (tm = fasttm(L, h->metatable, TM_NEWINDEX)) == nullptr) {
                setobj(oldval, val);
                return;
            }
        } else if (ttisnil(tm = luaT_gettmbyobj(L, t, TM_NEWINDEX))) {
            luaG_typeerror(L, t, "index");
        }
        if (ttisfunction(tm)) {
            callTM(L, tm, t, key, val);
            return;
        }
        t = tm;
    } while (++loop <= MaxTagLoop);
    luaG_runerror(L, "loop in settable");
}

int luaV_lessthan(lua_State* L, const Value* l, const Value* r)
{
    if (ttype(l) != ttype(r))
        luaG_ordererror(L, l, r);
    if (ttisnumber(l))
        return nvalue(l) < nvalue(r);
    if (ttisstring(l))
        return l_strcmp(tsvalue(l), tsvalue(r)) < 0;
    int res = call_orderTM(L, l, r, TM_LT);
    if (res != -1)
        return res;
    luaG_ordererror(L, l, r);
}

int luaV_equalval(lua_State* L, const Value* t1, const Value* t2)
{
    const Value* tm;
    // Only tables and full userdata may have an __eq handler.
    switch (ttype(t1)) {
    case LUA_TUSERDATA:
        if (uvalue(t1) == uvalue(t2))
            return 1;
        tm = get_compTM(L, uvalue(t1)->metatable, uvalue(t2)->metatable, TM_EQ);
        break;
    case LUA_TTABLE:
        if (hvalue(t1) == hvalue(t2))
            return 1;
        tm = get_compTM(L, hvalue(t1)->metatable, hvalue(t2)->metatable, TM_EQ);
        break;
    default:
        return luaO_rawequalObj(t1, t2);
    }
    if (tm == nullptr)
        return 0;
    callTMres(L, tm, t1, t2);
    return !l_isfalse(L->top);
}

void luaV_concat(lua_State* L, int total, int last)
{
    // The last string of either kind, looking from the right, picks the mode.
    bool wide = false;
    for (int i = 0; i < total; i++) {
        const Value* o = L->base + last - i;
        if (ttisstring(o))
            break;
        if (ttiswstring(o)) {
            wide = true;
            break;
        }
    }
    auto usable = [&](StkId o) -> bool {
        if (wide)
            return ttiswstring(o) || towstring(L, o);
        return ttisstring(o) || luaV_tostring(L, o);
    };
    do {
        StkId top = L->base + last + 1;
        int n = 2;
        if (!usable(top - 2) || !usable(top - 1)) {
            if (!call_binTM(L, top - 2, top - 1, top - 2, TM_CONCAT)) {
                top = L->base + last + 1;
                StkId p1 = top - 2;
                StkId p2 = top - 1;
                bool p1ok = ttisstring(p1) || (wide && ttiswstring(p1));
                luaG_typeerror(L, p1ok ? p2 : p1, "concatenate");
            }
        } else if (tsvalue(top - 1)->len > 0) {
            lu_mem tl = lu_mem(tsvalue(top - 1)->len) + lu_mem(tsvalue(top - 2)->len);
            while (n < total && usable(top - n - 1)) {
                tl += tsvalue(top - n - 1)->len;
                n++;
            }
            if (tl > MaxBlockSize)
                luaG_runerror(L, "string size overflow");
            if (wide) {
                wchar16* buffer = reinterpret_cast<wchar16*>(luaZ_openspace(L, tl * 2));
                size_t pos = 0;
                for (int i = n; i > 0; i--) {
                    size_t l = tsvalue(top - i)->len;
                    if (l)
                        std::memcpy(buffer + pos, getwstr(tsvalue(top - i)), l * 2);
                    pos += l;
                }
                setsvalue(top - n, luaS_newlwstr(L, buffer, pos));
            } else {
                char* buffer = luaZ_openspace(L, tl);
                size_t pos = 0;
                for (int i = n; i > 0; i--) {
                    size_t l = tsvalue(top - i)->len;
                    if (l)
                        std::memcpy(buffer + pos, getstr(tsvalue(top - i)), l);
                    pos += l;
                }
                setsvalue(top - n, luaS_newlstr(L, buffer, pos));
            }
        }
        total -= n - 1;
        last -= n - 1;
    } while (total > 1);
}

#if defined(__GNUC__) && !defined(HM_LUA_SWITCH_DISPATCH)
#define VMTHREADED 1
#define VMDISPATCH(i) goto* dispatch[uint8_t(i)];
#define VMCASE(op) L_##op:
#define VMDEFAULT L_unknown:
#define VMNEXT                                                                                       \
    {                                                                                                \
        i = *pc++;                                                                                   \
        ra = base + GetArgA(i);                                                                      \
        goto* dispatch[uint8_t(i)];                                                                  \
    }
#else
#define VMTHREADED 0
#define VMDISPATCH(i) switch (GetOpcode(i))
#define VMCASE(op) case op:
#define VMDEFAULT default:
#define VMNEXT break
#endif

namespace {

// Whether metatable mt is known to lack event e: it has none, or its flags
// cache the absence (the general paths look the event up and set them).
inline bool knownlacks(Table* mt, TMS e)
{
    return mt == nullptr || (mt->flags & (1u << e)) != 0;
}

// h[key] when no "__index" can take part; null otherwise. The inline paths
// make no calls, so the loop's instruction and register pointer need not
// survive one.
inline const Value* plainget(Table* h, const Value* key)
{
    const Value* v = luaH_get(h, key);
    if (!ttisnil(v) || knownlacks(h->metatable, TM_INDEX))
        return v;
    return nullptr;
}

// The position errors and the debug interface report for the running frame.
inline void savepc(lua_State* L, const Instruction* pc)
{
    L->ci->savedpc = pc;
}

// h[key] := val when no "__newindex" can take part (the key is looked up
// once); false otherwise. A new key may raise, so the position is saved
// first.
inline bool plainset(lua_State* L, Table* h, const Value* key, const Value* val, const Instruction* pc)
{
    Value* slot = const_cast<Value*>(luaH_get(h, key));
    if (ttisnil(slot)) {
        if (!knownlacks(h->metatable, TM_NEWINDEX))
            return false;
        if (slot == &luaO_nilobject) {
            Value v = *val;
            savepc(L, pc);
            setobj(luaH_newkey(L, h, key), &v);
            return true;
        }
        h->flags = 0;
    }
    setobj(slot, val);
    return true;
}

// R(a) := t[key] through metamethods, where the inline path found no value
// (so a table's own slot is nil); the stack may move.
void gettableto(lua_State* L, const Value* t, Value* key, int a)
{
    const Value* v = gettable(L, t, key, 0, ttistable(t));
    setobj(L->base + a, v);
}

// A comparison the inline paths left: metamethods and errors.
int comparefull(lua_State* L, OpCode op, const Value* l, const Value* r)
{
    Value b = *l;
    Value c = *r;
    if (op == OP_EQ)
        return equalobj(L, &b, &c);
    if (op == OP_LT)
        return luaV_lessthan(L, &b, &c);
    return luaV_lessequal(L, &b, &c);
}

// The instruction after a test: the jump that follows it is taken, or skipped.
inline const Instruction* testjump(const Instruction* pc, bool take)
{
    return take ? pc + GetArgSBx(*pc) + 1 : pc + 1;
}

[[noreturn]] void biterror(lua_State* L, const Value* rb, const Value* rc)
{
    luaG_typeerror(L, ttisnumber(rb) ? rc : rb, "perform arithmetic on");
}

// Advances the index of a numeric loop whose three slots hold numbers;
// true while the loop goes on.
inline bool forstep(StkId ra)
{
    double step = nvalue(ra + 2);
    double idx = nvalue(ra) + step;
    double limit = nvalue(ra + 1);
    if (step > 0 ? idx <= limit : idx >= limit) {
        setnvalue(ra, idx);
        return true;
    }
    return false;
}

// The slow paths of the loop, out of line: the loop's instruction and
// register pointer need not survive the calls they make.

// OP_FORLOOP with a bound that is no number: the limit and the step are
// converted in place, or the loop raises.
[[gnu::noinline]] bool forloopslow(lua_State* L, StkId ra)
{
    if (!ttisnumber(ra))
        luaG_runerror(L, "`for' initial value must be a number");
    if (!luaV_tonumber(ra + 1, ra + 1))
        luaG_runerror(L, "`for' limit must be a number");
    if (!luaV_tonumber(ra + 2, ra + 2))
        luaG_runerror(L, "`for' step must be a number");
    return forstep(ra);
}

// OP_UNM of anything but a number: its numeric text, or "__unm" (the stack
// may move).
[[gnu::noinline]] void unmslow(lua_State* L, StkId ra, StkId rb)
{
    Value temp;
    if (const Value* n = luaV_tonumber(rb, &temp)) {
        setnvalue(ra, -nvalue(n));
        return;
    }
    Value b = *rb;
    setnilvalue(&temp);
    if (!call_binTM(L, &b, &temp, ra, TM_UNM))
        luaG_aritherror(L, rb, &temp);
}

// OP_SETLIST: R(A)[first + j] := R(A + j) for j = 1 .. n.
[[gnu::noinline]] void setlist(lua_State* L, StkId ra, int first, int n)
{
    if (!ttistable(ra))
        luaG_runerror(L, "table expected");
    Table* h = hvalue(ra);
    for (; n > 0; n--)
        setobj(luaH_setnum(L, h, first + n), ra + n);
}

// OP_CLOSURE: a closure of p over the variables the instructions at pc
// name (the enclosing function's upvalues or registers from base).
[[gnu::noinline]] Closure* newclosure(lua_State* L, Closure* cl, Proto* p, const Instruction* pc, StkId base)
{
    int nup = p->nups;
    Closure* ncl = luaF_newLclosure(L, nup, &cl->g);
    ncl->p = p;
    for (int j = 0; j < nup; j++, pc++) {
        if (GetOpcode(*pc) == OP_GETUPVAL)
            cl_upvals(ncl)[j] = cl_upvals(cl)[GetArgB(*pc)];
        else
            cl_upvals(ncl)[j] = luaF_findupval(L, base + GetArgB(*pc));
    }
    return ncl;
}

// The loop's operands, from the instruction and the frame. B and C are
// extracted already scaled to byte offsets (one shift and one mask), which
// saves an instruction per operand on the hottest paths.
static_assert(sizeof(Value) == 16);
template <int Pos, int Size>
inline uint32_t slotoffset(Instruction i)
{
    static_assert(Pos >= 4);
    return (i >> (Pos - 4)) & (((1u << Size) - 1) << 4);
}
inline Value* atoffset(Value* from, uint32_t offset)
{
    return reinterpret_cast<Value*>(reinterpret_cast<char*>(from) + offset);
}
inline Value* RKoffset(uint32_t offset, StkId base, Value* k)
{
    constexpr uint32_t first = uint32_t(MaxStack) * sizeof(Value);
    return offset >= first ? atoffset(k, offset - first) : atoffset(base, offset);
}
inline StkId RB(Instruction i, StkId base)
{
    return atoffset(base, slotoffset<PosB, SizeB>(i));
}
inline Value* RKB(Instruction i, StkId base, Value* k)
{
    return RKoffset(slotoffset<PosB, SizeB>(i), base, k);
}
inline Value* RKC(Instruction i, StkId base, Value* k)
{
    return RKoffset(slotoffset<PosC, SizeC>(i), base, k);
}

// After anything that may call out, collect or move the stack.
inline void reload(lua_State* L, StkId& base)
{
    base = L->base;
}

// The bodies shared by the operators of one kind; always inlined so that
// the frame stays in registers.
template <class Op>
[[gnu::always_inline]] inline void arith(lua_State* L, StkId& base, const Instruction* pc, Instruction i,
                                         StkId ra, Value* k, TMS event, Op op)
{
    Value* rb = RKB(i, base, k);
    Value* rc = RKC(i, base, k);
    if (ttisnumber(rb) && ttisnumber(rc)) [[likely]] {
        setnvalue(ra, op(nvalue(rb), nvalue(rc)));
    } else {
        savepc(L, pc);
        Arith(L, ra, rb, rc, event);
        reload(L, base);
    }
}

template <class Op>
[[gnu::always_inline]] inline void bitwise(lua_State* L, StkId base, const Instruction* pc, Instruction i,
                                           StkId ra, Value* k, Op op)
{
    Value* rb = RKB(i, base, k);
    Value* rc = RKC(i, base, k);
    if (!ttisnumber(rb) || !ttisnumber(rc)) [[unlikely]] {
        savepc(L, pc);
        biterror(L, rb, rc);
    }
    setnvalue(ra, double(uint32_t(op(tobits(nvalue(rb)), tobits(nvalue(rc))))));
}

template <class Op>
[[gnu::always_inline]] inline void order(lua_State* L, StkId& base, const Instruction*& pc, Instruction i,
                                         Value* k, OpCode opcode, Op op)
{
    Value* rb = RKB(i, base, k);
    Value* rc = RKC(i, base, k);
    int want = GetArgA(i);
    int res;
    if (ttisnumber(rb) && ttisnumber(rc)) [[likely]] {
        res = op(nvalue(rb), nvalue(rc));
    } else {
        savepc(L, pc);
        res = comparefull(L, opcode, rb, rc);
        reload(L, base);
    }
    pc = testjump(pc, res == want);
}

} // namespace

void luaV_execute(lua_State* L, ptrdiff_t entry)
{
#if VMTHREADED
    static const void* const labels[64] = {
        &&L_OP_MOVE,     &&L_OP_LOADK,    &&L_OP_LOADBOOL, &&L_OP_LOADNIL,  &&L_OP_GETUPVAL,
        &&L_OP_GETGLOBAL, &&L_OP_GETTABLE, &&L_OP_SETGLOBAL, &&L_OP_SETUPVAL, &&L_OP_SETTABLE,
        &&L_OP_NEWTABLE, &&L_OP_SELF,     &&L_OP_ADD,      &&L_OP_SUB,      &&L_OP_MUL,
        &&L_OP_DIV,      &&L_OP_BAND,     &&L_OP_BOR,      &&L_OP_SHL,      &&L_OP_SHR,
        &&L_OP_POW,      &&L_OP_UNM,      &&L_OP_NOT,      &&L_OP_CONCAT,   &&L_OP_JMP,
        &&L_OP_EQ,       &&L_OP_LT,       &&L_OP_LE,       &&L_OP_TEST,     &&L_OP_CALL,
        &&L_OP_TAILCALL, &&L_OP_RETURN,   &&L_OP_FORLOOP,  &&L_OP_TFORLOOP, &&L_OP_TFORPREP,
        &&L_OP_SETLIST,  &&L_OP_SETLISTO, &&L_OP_CLOSE,    &&L_OP_CLOSURE,  &&L_unknown,
        &&L_unknown,     &&L_unknown,     &&L_unknown,     &&L_unknown,     &&L_unknown,
        &&L_unknown,     &&L_unknown,     &&L_unknown,     &&L_unknown,     &&L_unknown,
        &&L_unknown,     &&L_unknown,     &&L_unknown,     &&L_unknown,     &&L_unknown,
        &&L_unknown,     &&L_unknown,     &&L_unknown,     &&L_unknown,     &&L_unknown,
        &&L_unknown,     &&L_unknown,     &&L_unknown,     &&L_unknown,
    };
    static_assert(NumOpcodes == 39 && OP_CLOSURE == 38 && OP_CALL == 29 && OP_EQ == 25);
    // Indexed by the instruction's low byte (the opcode and two bits of C),
    // which one byte move extracts.
    static_assert(PosOp == 0 && SizeOp == 6);
    static const std::array<const void*, 256> dispatch = [] {
        std::array<const void*, 256> t{};
        for (size_t j = 0; j < t.size(); j++)
            t[j] = labels[j % 64];
        return t;
    }();
#endif
    Closure* cl;
    Value* k;
    StkId base;
    const Instruction* pc;
    Instruction i;
    StkId ra;
    int nresults;

newframe: {
    CallInfo* ci = L->ci;
    cl = clvalue(ci->func);
    k = cl->p->k;
    base = L->base;
    pc = ci->savedpc;
    ci->state = (ci->state | CI_SAVEDPC) & ~CI_CALLING;
}
    for (;;) {
        i = *pc++;
        ra = base + GetArgA(i);
        VMDISPATCH(i)
        {
            VMCASE(OP_MOVE)
            {
                setobj(ra, RB(i, base));
                VMNEXT;
            }
            VMCASE(OP_LOADK)
            {
                setobj(ra, k + GetArgBx(i));
                VMNEXT;
            }
            VMCASE(OP_LOADBOOL)
            {
                setbvalue(ra, GetArgB(i));
                if (GetArgC(i))
                    pc++;
                VMNEXT;
            }
            VMCASE(OP_LOADNIL)
            {
                StkId rb = RB(i, base);
                do {
                    setnilvalue(rb--);
                } while (rb >= ra);
                VMNEXT;
            }
            VMCASE(OP_GETUPVAL)
            {
                setobj(ra, cl_upvals(cl)[GetArgB(i)]->v);
                VMNEXT;
            }
            VMCASE(OP_GETGLOBAL)
            {
                Value* rb = k + GetArgBx(i);
                const Value* v;
                if (ttistable(&cl->g) && (v = plainget(hvalue(&cl->g), rb)) != nullptr) [[likely]] {
                    setobj(ra, v);
                } else {
                    savepc(L, pc);
                    Value g = cl->g;
                    gettableto(L, &g, rb, GetArgA(i));
                    reload(L, base);
                }
                VMNEXT;
            }
            VMCASE(OP_GETTABLE)
            {
                StkId rb = RB(i, base);
                Value* rc = RKC(i, base, k);
                const Value* v;
                if (ttistable(rb) && (v = plainget(hvalue(rb), rc)) != nullptr) [[likely]] {
                    setobj(ra, v);
                } else {
                    savepc(L, pc);
                    gettableto(L, rb, rc, GetArgA(i));
                    reload(L, base);
                }
                VMNEXT;
            }
            VMCASE(OP_SETGLOBAL)
            {
                Value* rb = k + GetArgBx(i);
                if (!ttistable(&cl->g) || !plainset(L, hvalue(&cl->g), rb, ra, pc)) [[unlikely]] {
                    savepc(L, pc);
                    Value g = cl->g;
                    Value key = *rb;
                    luaV_settable(L, &g, &key, ra);
                    reload(L, base);
                }
                VMNEXT;
            }
            VMCASE(OP_SETUPVAL)
            {
                setobj(cl_upvals(cl)[GetArgB(i)]->v, ra);
                VMNEXT;
            }
            VMCASE(OP_SETTABLE)
            {
                Value* rb = RKB(i, base, k);
                Value* rc = RKC(i, base, k);
                if (!ttistable(ra) || !plainset(L, hvalue(ra), rb, rc, pc)) [[unlikely]] {
                    savepc(L, pc);
                    luaV_settable(L, ra, rb, rc);
                    reload(L, base);
                }
                VMNEXT;
            }
            VMCASE(OP_NEWTABLE)
            {
                int a = GetArgA(i);
                int b = GetArgB(i);
                if (b > 0)
                    b = fb2int(b);
                savepc(L, pc);
                Table* t = luaH_new(L, b, GetArgC(i));
                sethvalue(base + a, t);
                luaC_checkGC(L);
                reload(L, base);
                VMNEXT;
            }
            VMCASE(OP_SELF)
            {
                StkId rb = RB(i, base);
                Value* rc = RKC(i, base, k);
                const Value* v;
                if (ttistable(rb) && (v = plainget(hvalue(rb), rc)) != nullptr) [[likely]] {
                    setobj(ra + 1, rb);
                    setobj(ra, v);
                } else {
                    savepc(L, pc);
                    int a = GetArgA(i);
                    Value self = *rb;
                    gettableto(L, rb, rc, a);
                    reload(L, base);
                    setobj(base + a + 1, &self);
                }
                VMNEXT;
            }
            VMCASE(OP_ADD)
            {
                arith(L, base, pc, i, ra, k, TM_ADD, std::plus<double>());
                VMNEXT;
            }
            VMCASE(OP_SUB)
            {
                arith(L, base, pc, i, ra, k, TM_SUB, std::minus<double>());
                VMNEXT;
            }
            VMCASE(OP_MUL)
            {
                arith(L, base, pc, i, ra, k, TM_MUL, std::multiplies<double>());
                VMNEXT;
            }
            VMCASE(OP_DIV)
            {
                arith(L, base, pc, i, ra, k, TM_DIV, std::divides<double>());
                VMNEXT;
            }
            VMCASE(OP_BAND)
            {
                bitwise(L, base, pc, i, ra, k, std::bit_and<uint32_t>());
                VMNEXT;
            }
            VMCASE(OP_BOR)
            {
                bitwise(L, base, pc, i, ra, k, std::bit_or<uint32_t>());
                VMNEXT;
            }
            VMCASE(OP_SHL)
            {
                bitwise(L, base, pc, i, ra, k, [](uint32_t x, uint32_t y) { return x << (y & 31); });
                VMNEXT;
            }
            VMCASE(OP_SHR)
            {
                bitwise(L, base, pc, i, ra, k, [](uint32_t x, uint32_t y) { return x >> (y & 31); });
                VMNEXT;
            }
            VMCASE(OP_POW)
            {
                // Exclusive or for numbers; "__pow" (from the globals) otherwise.
                Value* rb = RKB(i, base, k);
                Value* rc = RKC(i, base, k);
                if (ttisnumber(rb) && ttisnumber(rc)) [[likely]] {
                    setnvalue(ra, double(tobits(nvalue(rb)) ^ tobits(nvalue(rc))));
                } else {
                    savepc(L, pc);
                    Arith(L, ra, rb, rc, TM_POW);
                    reload(L, base);
                }
                VMNEXT;
            }
            VMCASE(OP_UNM)
            {
                StkId rb = RB(i, base);
                if (ttisnumber(rb)) [[likely]] {
                    setnvalue(ra, -nvalue(rb));
                    VMNEXT;
                }
                savepc(L, pc);
                unmslow(L, ra, rb);
                reload(L, base);
                VMNEXT;
            }
            VMCASE(OP_NOT)
            {
                setbvalue(ra, l_isfalse(RB(i, base)));
                VMNEXT;
            }
            VMCASE(OP_CONCAT)
            {
                int a = GetArgA(i);
                int b = GetArgB(i);
                int c = GetArgC(i);
                savepc(L, pc);
                luaV_concat(L, c - b + 1, c);
                reload(L, base);
                setobj(base + a, base + b);
                luaC_checkGC(L);
                reload(L, base);
                VMNEXT;
            }
            VMCASE(OP_JMP)
            {
                pc += GetArgSBx(i);
                VMNEXT;
            }
            VMCASE(OP_EQ)
            {
                Value* rb = RKB(i, base, k);
                Value* rc = RKC(i, base, k);
                int want = GetArgA(i);
                int res;
                if (rb->tt != rc->tt) {
                    res = 0;
                } else if (!ttistable(rb) && !ttisuserdata(rb)) {
                    res = luaO_rawequalObj(rb, rc);
                } else {
                    savepc(L, pc);
                    res = comparefull(L, OP_EQ, rb, rc);
                    reload(L, base);
                }
                pc = testjump(pc, res == want);
                VMNEXT;
            }
            VMCASE(OP_LT)
            {
                order(L, base, pc, i, k, OP_LT, std::less<double>());
                VMNEXT;
            }
            VMCASE(OP_LE)
            {
                order(L, base, pc, i, k, OP_LE, std::less_equal<double>());
                VMNEXT;
            }
            VMCASE(OP_TEST)
            {
                StkId rb = RB(i, base);
                if (l_isfalse(rb) == (GetArgC(i) != 0)) {
                    pc++;
                } else {
                    if (GetArgA(i) != NoReg)
                        setobj(ra, rb);
                    pc += GetArgSBx(*pc) + 1;
                }
                VMNEXT;
            }
            VMCASE(OP_CALL)
            {
                int b = GetArgB(i);
                nresults = GetArgC(i) - 1;
                if (b != 0)
                    L->top = ra + b;
                CallInfo* ci = L->ci;
                ci->savedpc = pc;
                ci->state |= CI_CALLING;
                if (ttisfunction(ra) && !clvalue(ra)->isC) [[likely]] {
                    luaD_precallscript(L, ra, nresults);
                    goto newframe;
                }
                goto callother;
            }
            VMCASE(OP_TAILCALL)
            {
                int b = GetArgB(i);
                if (b != 0)
                    L->top = ra + b;
                CallInfo* ci = L->ci;
                ci->savedpc = pc;
                nresults = LUA_MULTRET;
                if (ttisfunction(ra) && !clvalue(ra)->isC) {
                    // Replace this frame: move the function and its arguments down.
                    int wanted = ci->nresults;
                    int tailcalls = ci->tailcalls;
                    if (L->openupval) {
                        ptrdiff_t r = savestack(L, ra);
                        luaF_close(L, base);
                        ra = restorestack(L, r);
                    }
                    StkId func = ci->func;
                    int nargs = int(L->top - ra);
                    for (int j = 0; j < nargs; j++)
                        setobj(func + j, ra + j);
                    L->top = func + nargs;
                    L->ci--;
                    L->base = L->ci->base;
                    luaD_precallscript(L, func, wanted);
                    L->ci->tailcalls = tailcalls + 1;
                    goto newframe;
                }
                ci->state |= CI_CALLING;
                goto callother;
            }
            VMCASE(OP_RETURN)
            {
                int b = GetArgB(i);
                if (b != 0)
                    L->top = ra + b - 1;
                if (L->openupval) {
                    ptrdiff_t r = savestack(L, ra);
                    luaF_close(L, base);
                    ra = restorestack(L, r);
                }
                CallInfo* ci = L->ci;
                bool done = saveci(L, ci) <= entry;
                int wanted = ci->nresults;
                luaD_poscall(L, wanted, ra);
                if (done)
                    return;
                // Back in the calling script function.
                if (wanted >= 0)
                    L->top = L->ci->top;
                goto newframe;
            }
            VMCASE(OP_FORLOOP)
            {
                int jump = GetArgSBx(i);
                if (ttisnumber(ra) && ttisnumber(ra + 1) && ttisnumber(ra + 2)) [[likely]] {
                    double step = nvalue(ra + 2);
                    double idx = nvalue(ra) + step;
                    double limit = nvalue(ra + 1);
                    if (step > 0 ? idx <= limit : idx >= limit) [[likely]] {
                        ra->value.n = idx; // already a number
                        pc += jump;
                    }
                    VMNEXT;
                }
                savepc(L, pc);
                if (forloopslow(L, ra))
                    pc += jump;
                VMNEXT;
            }
            VMCASE(OP_TFORLOOP)
            {
                int a = GetArgA(i);
                int nvar = GetArgC(i) + 1;
                StkId cb = ra + nvar + 2;
                setobj(cb, ra);
                setobj(cb + 1, ra + 1);
                setobj(cb + 2, ra + 2);
                L->top = cb + 3;
                savepc(L, pc);
                luaD_call(L, cb, nvar);
                reload(L, base);
                L->top = L->ci->top;
                ra = base + a + 2;
                cb = ra + nvar;
                do {
                    nvar--;
                    setobj(ra + nvar, cb + nvar);
                } while (nvar > 0);
                pc = testjump(pc, !ttisnil(ra));
                VMNEXT;
            }
            VMCASE(OP_TFORPREP)
            {
                if (ttistable(ra)) {
                    savepc(L, pc);
                    setobj(ra + 1, ra);
                    setobj(ra, luaH_getstr(hvalue(gt(L)), luaS_new(L, "next")));
                }
                pc += GetArgSBx(i);
                VMNEXT;
            }
            VMCASE(OP_SETLIST)
            VMCASE(OP_SETLISTO)
            {
                savepc(L, pc);
                int bc = GetArgBx(i);
                int n;
                if (GetOpcode(i) == OP_SETLIST) {
                    n = (bc & (FieldsPerFlush - 1)) + 1;
                } else {
                    n = int(L->top - ra) - 1;
                    L->top = L->ci->top;
                }
                setlist(L, ra, bc & ~(FieldsPerFlush - 1), n);
                VMNEXT;
            }
            VMCASE(OP_CLOSE)
            {
                luaF_close(L, ra);
                VMNEXT;
            }
            VMCASE(OP_CLOSURE)
            {
                savepc(L, pc);
                int a = GetArgA(i);
                Proto* p = cl->p->p[GetArgBx(i)];
                Closure* ncl = newclosure(L, cl, p, pc, base);
                pc += p->nups;
                savepc(L, pc);
                setclvalue(base + a, ncl);
                luaC_checkGC(L);
                reload(L, base);
                VMNEXT;
            }
            VMDEFAULT
            {
                VMNEXT; // unknown opcodes are skipped
            }
        }
        continue;
    callother:
        // A C function, or a value called through "__call".
        switch (luaD_precall(L, ra, nresults)) {
        case PCRLUA:
            goto newframe;
        case PCRC: {
            CallInfo* ci = L->ci;
            ci->state &= ~CI_CALLING;
            if (nresults >= 0)
                L->top = ci->top;
            base = L->base;
            break;
        }
        default:
            return; // yielded; lua_resume completes this call
        }
    }
}

#undef VMTHREADED
#undef VMDISPATCH
#undef VMCASE
#undef VMDEFAULT
#undef VMNEXT

} // namespace lua
