// The instruction loop and the operations behind it.
//
// Script-to-script calls stay inside one loop: OP_CALL pushes a CallInfo
// and reloads the frame, OP_RETURN pops it and resumes the caller, until the
// frame the loop was entered for returns. Any operation that may run a
// metamethod or grow the stack is followed by reloading `base` (the stack
// can move). While a script frame runs, L->top is its ci->top, so every
// register is seen by the collector.
#include "core/script/lua/src/vm.h"

#include "core/script/lua/src/calls.h"
#include "core/script/lua/src/debug.h"
#include "core/script/lua/src/func.h"
#include "core/script/lua/src/gc.h"
#include "core/script/lua/src/stringtable.h"
#include "core/script/lua/src/table.h"
#include "core/script/lua/src/tagmethods.h"

#include <cmath>
#include <cstdio>
#include <cstring>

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

const Value* luaV_index(lua_State* L, const Value* t, Value* key, int loop)
{
    const Value* tm = fasttm(L, hvalue(t)->metatable, TM_INDEX);
    if (tm == nullptr)
        return &luaO_nilobject;
    if (ttisfunction(tm)) {
        callTMres(L, tm, t, key);
        return L->top;
    }
    return luaV_gettable(L, tm, key, loop);
}

const Value* luaV_getnotable(lua_State* L, const Value* t, Value* key, int loop)
{
    const Value* tm = luaT_gettmbyobj(L, t, TM_INDEX);
    if (ttisnil(tm)) {
        // No "__index": a metatable itself answers the key.
        Table* mt = luaT_getmetatable(L, t);
        if (mt == nullptr)
            luaG_typeerror(L, t, "index");
        Value mtv;
        sethvalue(&mtv, mt);
        return luaV_gettable(L, &mtv, key, loop);
    }
    if (ttisfunction(tm)) {
        callTMres(L, tm, t, key);
        return L->top;
    }
    return luaV_gettable(L, tm, key, loop);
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
    char s[32];
    int n = std::snprintf(s, sizeof(s), "%.14g", nvalue(obj));
    wchar16 w[32];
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
    char s[32];
    int n = std::snprintf(s, sizeof(s), "%.14g", nvalue(obj));
    setsvalue(obj, luaS_newlstr(L, s, size_t(n)));
    return 1;
}

int luaV_towstring(lua_State* L, StkId obj)
{
    return towstring(L, obj) ? 1 : 0;
}

const Value* luaV_gettable(lua_State* L, const Value* t, Value* key, int loop)
{
    if (loop > MaxTagLoop)
        luaG_runerror(L, "loop in gettable");
    if (ttistable(t)) {
        const Value* v = luaH_get(hvalue(t), key);
        if (!ttisnil(v))
            return v;
        return luaV_index(L, t, key, loop + 1);
    }
    return luaV_getnotable(L, t, key, loop + 1);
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

void luaV_execute(lua_State* L, ptrdiff_t entry)
{
reentry:
    CallInfo* ci = L->ci;
    Closure* cl = clvalue(ci->func);
    Value* k = cl->p->k;
    StkId base = L->base;
    const Instruction* pc = ci->savedpc;
    ci->state |= CI_SAVEDPC;
    ci->state &= ~CI_CALLING;
    for (;;) {
        const Instruction i = *pc++;
        ci->savedpc = pc;
        StkId ra = base + GetArgA(i);
        auto RB = [&]() { return base + GetArgB(i); };
        auto RKB = [&]() -> Value* {
            int b = GetArgB(i);
            return IsConstantRK(b) ? k + (b - MaxStack) : base + b;
        };
        auto RKC = [&]() -> Value* {
            int c = GetArgC(i);
            return IsConstantRK(c) ? k + (c - MaxStack) : base + c;
        };
        // After anything that may call out or move the stack.
        auto reload = [&]() {
            ci = L->ci;
            base = L->base;
        };
        switch (GetOpcode(i)) {
        case OP_MOVE:
            setobj(ra, RB());
            break;
        case OP_LOADK:
            setobj(ra, k + GetArgBx(i));
            break;
        case OP_LOADBOOL:
            setbvalue(ra, GetArgB(i));
            if (GetArgC(i))
                pc++;
            break;
        case OP_LOADNIL: {
            StkId rb = RB();
            do {
                setnilvalue(rb--);
            } while (rb >= ra);
            break;
        }
        case OP_GETUPVAL:
            setobj(ra, cl_upvals(cl)[GetArgB(i)]->v);
            break;
        case OP_GETGLOBAL: {
            Value* rb = k + GetArgBx(i);
            const Value* v;
            if (ttistable(&cl->g) && !ttisnil(v = luaH_get(hvalue(&cl->g), rb))) {
                setobj(ra, v);
            } else {
                Value g = cl->g;
                v = luaV_gettable(L, &g, rb, 0);
                Value r = *v;
                reload();
                setobj(base + GetArgA(i), &r);
            }
            break;
        }
        case OP_GETTABLE: {
            StkId rb = RB();
            Value* rc = RKC();
            const Value* v;
            if (ttistable(rb) && !ttisnil(v = luaH_get(hvalue(rb), rc))) {
                setobj(ra, v);
            } else {
                v = luaV_gettable(L, rb, rc, 0);
                Value r = *v;
                reload();
                setobj(base + GetArgA(i), &r);
            }
            break;
        }
        case OP_SETGLOBAL: {
            Value g = cl->g;
            Value key = *(k + GetArgBx(i));
            luaV_settable(L, &g, &key, ra);
            reload();
            break;
        }
        case OP_SETUPVAL:
            setobj(cl_upvals(cl)[GetArgB(i)]->v, ra);
            break;
        case OP_SETTABLE: {
            luaV_settable(L, ra, RKB(), RKC());
            reload();
            break;
        }
        case OP_NEWTABLE: {
            int b = GetArgB(i);
            if (b > 0)
                b = fb2int(b);
            sethvalue(ra, luaH_new(L, b, GetArgC(i)));
            luaC_checkGC(L);
            reload();
            break;
        }
        case OP_SELF: {
            StkId rb = RB();
            Value* rc = RKC();
            const Value* v;
            if (ttistable(rb) && !ttisnil(v = luaH_get(hvalue(rb), rc))) {
                setobj(ra + 1, rb);
                setobj(ra, v);
            } else {
                Value self = *rb;
                v = luaV_gettable(L, rb, rc, 0);
                Value r = *v;
                reload();
                setobj(base + GetArgA(i) + 1, &self);
                setobj(base + GetArgA(i), &r);
            }
            break;
        }
        case OP_ADD:
        case OP_SUB:
        case OP_MUL:
        case OP_DIV: {
            Value* rb = RKB();
            Value* rc = RKC();
            if (ttisnumber(rb) && ttisnumber(rc)) {
                double nb = nvalue(rb);
                double nc = nvalue(rc);
                switch (GetOpcode(i)) {
                case OP_ADD:
                    setnvalue(ra, nb + nc);
                    break;
                case OP_SUB:
                    setnvalue(ra, nb - nc);
                    break;
                case OP_MUL:
                    setnvalue(ra, nb * nc);
                    break;
                default:
                    setnvalue(ra, nb / nc);
                    break;
                }
            } else {
                static const TMS events[] = {TM_ADD, TM_SUB, TM_MUL, TM_DIV};
                Arith(L, ra, rb, rc, events[GetOpcode(i) - OP_ADD]);
                reload();
            }
            break;
        }
        case OP_BAND:
        case OP_BOR:
        case OP_SHL:
        case OP_SHR: {
            Value* rb = RKB();
            Value* rc = RKC();
            if (!ttisnumber(rb) || !ttisnumber(rc))
                luaG_typeerror(L, ttisnumber(rb) ? rc : rb, "perform arithmetic on");
            uint32_t x = tobits(nvalue(rb));
            uint32_t y = tobits(nvalue(rc));
            uint32_t r;
            switch (GetOpcode(i)) {
            case OP_BAND:
                r = x & y;
                break;
            case OP_BOR:
                r = x | y;
                break;
            case OP_SHL:
                r = x << (y & 31);
                break;
            default:
                r = x >> (y & 31);
                break;
            }
            setnvalue(ra, double(r));
            break;
        }
        case OP_POW: {
            Value* rb = RKB();
            Value* rc = RKC();
            if (ttisnumber(rb) && ttisnumber(rc)) {
                setnvalue(ra, double(tobits(nvalue(rb)) ^ tobits(nvalue(rc))));
            } else {
                Arith(L, ra, rb, rc, TM_POW);
                reload();
            }
            break;
        }
        case OP_UNM: {
            StkId rb = RB();
            Value temp;
            const Value* n = luaV_tonumber(rb, &temp);
            if (n) {
                setnvalue(ra, -nvalue(n));
            } else {
                Value b = *rb;
                setnilvalue(&temp);
                if (!call_binTM(L, &b, &temp, ra, TM_UNM))
                    luaG_aritherror(L, RB(), &temp);
                reload();
            }
            break;
        }
        case OP_NOT:
            setbvalue(ra, l_isfalse(RB()));
            break;
        case OP_CONCAT: {
            int b = GetArgB(i);
            int c = GetArgC(i);
            luaV_concat(L, c - b + 1, c);
            reload();
            setobj(base + GetArgA(i), base + b);
            luaC_checkGC(L);
            reload();
            break;
        }
        case OP_JMP:
            pc += GetArgSBx(i);
            break;
        case OP_EQ:
        case OP_LT:
        case OP_LE: {
            Value b = *RKB();
            Value c = *RKC();
            int res;
            if (GetOpcode(i) == OP_EQ)
                res = equalobj(L, &b, &c);
            else if (GetOpcode(i) == OP_LT)
                res = luaV_lessthan(L, &b, &c);
            else
                res = luaV_lessequal(L, &b, &c);
            reload();
            if (res != GetArgA(i))
                pc++;
            else
                pc += GetArgSBx(*pc) + 1;
            break;
        }
        case OP_TEST: {
            StkId rb = RB();
            if (l_isfalse(rb) == (GetArgC(i) != 0)) {
                pc++;
            } else {
                if (GetArgA(i) != NoReg)
                    setobj(ra, rb);
                pc += GetArgSBx(*pc) + 1;
            }
            break;
        }
        case OP_CALL:
        case OP_TAILCALL: {
            int b = GetArgB(i);
            int nresults = GetArgC(i) - 1;
            if (b != 0)
                L->top = ra + b;
            if (GetOpcode(i) == OP_TAILCALL) {
                nresults = LUA_MULTRET;
                if (ttisfunction(ra) && !clvalue(ra)->isC) {
                    // Replace this frame: move the function and its arguments down.
                    int wanted = ci->nresults;
                    int tailcalls = ci->tailcalls;
                    if (L->openupval)
                        luaF_close(L, base);
                    StkId func = ci->func;
                    int nargs = int(L->top - ra);
                    for (int j = 0; j < nargs; j++)
                        setobj(func + j, ra + j);
                    L->top = func + nargs;
                    L->ci--;
                    L->base = L->ci->base;
                    luaD_precall(L, func, wanted);
                    L->ci->tailcalls = tailcalls + 1;
                    goto reentry;
                }
            }
            ci->state |= CI_CALLING;
            switch (luaD_precall(L, ra, nresults)) {
            case PCRLUA:
                goto reentry;
            case PCRC:
                ci = L->ci;
                ci->state &= ~CI_CALLING;
                if (nresults >= 0)
                    L->top = ci->top;
                base = L->base;
                break;
            default:
                return; // yielded; lua_resume completes this call
            }
            break;
        }
        case OP_RETURN: {
            int b = GetArgB(i);
            if (b != 0)
                L->top = ra + b - 1;
            if (L->openupval)
                luaF_close(L, base);
            bool done = saveci(L, ci) <= entry;
            int wanted = ci->nresults;
            luaD_poscall(L, wanted, ra);
            if (done)
                return;
            // Back in the calling script function.
            if (wanted >= 0)
                L->top = L->ci->top;
            goto reentry;
        }
        case OP_FORLOOP: {
            if (!ttisnumber(ra))
                luaG_runerror(L, "`for' initial value must be a number");
            const Value* plimit = luaV_tonumber(ra + 1, ra + 1);
            if (!plimit)
                luaG_runerror(L, "`for' limit must be a number");
            const Value* pstep = luaV_tonumber(ra + 2, ra + 2);
            if (!pstep)
                luaG_runerror(L, "`for' step must be a number");
            double step = nvalue(pstep);
            double idx = nvalue(ra) + step;
            double limit = nvalue(plimit);
            if (step > 0 ? idx <= limit : idx >= limit) {
                pc += GetArgSBx(i);
                setnvalue(ra, idx);
            }
            break;
        }
        case OP_TFORLOOP: {
            int nvar = GetArgC(i) + 1;
            StkId cb = ra + nvar + 2;
            setobj(cb, ra);
            setobj(cb + 1, ra + 1);
            setobj(cb + 2, ra + 2);
            L->top = cb + 3;
            luaD_call(L, cb, nvar);
            reload();
            L->top = ci->top;
            ra = base + GetArgA(i) + 2;
            cb = ra + nvar;
            do {
                nvar--;
                setobj(ra + nvar, cb + nvar);
            } while (nvar > 0);
            if (ttisnil(ra))
                pc++;
            else
                pc += GetArgSBx(*pc) + 1;
            break;
        }
        case OP_TFORPREP:
            if (ttistable(ra)) {
                setobj(ra + 1, ra);
                setobj(ra, luaH_getstr(hvalue(gt(L)), luaS_new(L, "next")));
            }
            pc += GetArgSBx(i);
            break;
        case OP_SETLIST:
        case OP_SETLISTO: {
            if (!ttistable(ra))
                luaG_runerror(L, "table expected");
            Table* h = hvalue(ra);
            int bc = GetArgBx(i);
            int n;
            if (GetOpcode(i) == OP_SETLIST) {
                n = (bc & (FieldsPerFlush - 1)) + 1;
            } else {
                n = int(L->top - ra) - 1;
                L->top = ci->top;
            }
            bc &= ~(FieldsPerFlush - 1);
            for (; n > 0; n--)
                setobj(luaH_setnum(L, h, bc + n), ra + n);
            break;
        }
        case OP_CLOSE:
            luaF_close(L, ra);
            break;
        case OP_CLOSURE: {
            Proto* p = cl->p->p[GetArgBx(i)];
            int nup = p->nups;
            Closure* ncl = luaF_newLclosure(L, nup, &cl->g);
            ncl->p = p;
            for (int j = 0; j < nup; j++, pc++) {
                if (GetOpcode(*pc) == OP_GETUPVAL)
                    cl_upvals(ncl)[j] = cl_upvals(cl)[GetArgB(*pc)];
                else
                    cl_upvals(ncl)[j] = luaF_findupval(L, base + GetArgB(*pc));
            }
            ci->savedpc = pc;
            setclvalue(ra, ncl);
            luaC_checkGC(L);
            reload();
            break;
        }
        default:
            break; // unknown opcodes are skipped
        }
    }
}

} // namespace lua
