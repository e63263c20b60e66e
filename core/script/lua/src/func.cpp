#include "core/script/lua/src/func.h"

#include "core/script/lua/src/gc.h"
#include "core/script/lua/src/mem.h"
#include "core/script/lua/src/state.h"

#include <new>

namespace lua {

Closure* luaF_newCclosure(lua_State* L, int nelems)
{
    // A C closure stores its upvalue values inline, all starting as nil; sizeCclosure(nelems)
    // covers them.
    void* block = luaM_realloc(L, nullptr, 0, sizeCclosure(nelems));
    Closure* c = new (block) Closure;
    c->isC = 1;
    c->nupvalues = lu_byte(nelems);
    c->gclist = nullptr;
    c->p = nullptr;
    setnilvalue(&c->g);
    c->f = nullptr;
    for (int i = 0; i < nelems; i++)
        setnilvalue(&cl_upvalue(c)[i]);
    luaC_link(L, c, LUA_TFUNCTION);
    return c;
}

Closure* luaF_newLclosure(lua_State* L, int nelems, const Value* e)
{
    void* block = luaM_realloc(L, nullptr, 0, sizeLclosure(nelems));
    Closure* c = new (block) Closure;
    c->isC = 0;
    c->nupvalues = lu_byte(nelems);
    c->gclist = nullptr;
    c->p = nullptr;
    // A script closure takes its globals from e and starts with null upvalue pointers.
    setobj(&c->g, e);
    c->f = nullptr;
    for (int i = 0; i < nelems; i++)
        cl_upvals(c)[i] = nullptr;
    luaC_link(L, c, LUA_TFUNCTION);
    return c;
}

void luaF_freeclosure(lua_State* L, Closure* c)
{
    // The freed size must match the allocation, so it is recomputed from the closure's kind and
    // upvalue count.
    luaM_free(L, c, c->isC ? sizeCclosure(c->nupvalues) : sizeLclosure(c->nupvalues));
}

UpVal* luaF_findupval(lua_State* L, StkId level)
{
    GCObject** pp = &L->openupval;
    GCObject* p;
    // The walk runs while the upvalue's slot is at or above level; an exact match is returned, so
    // closures capturing the same slot share one upvalue.
    while ((p = *pp) != nullptr && static_cast<UpVal*>(p)->v >= level) {
        if (static_cast<UpVal*>(p)->v == level)
            return static_cast<UpVal*>(p);
        pp = &p->next;
    }
    // No match: a new open upvalue pointing at the slot is inserted before the first one below
    // level; it is not linked to the collector here.
    void* block = luaM_realloc(L, nullptr, 0, sizeof(UpVal));
    UpVal* v = new (block) UpVal;
    v->tt = TagUpval;
    v->marked = 1; // open upvalues live as long as their stack slot
    v->v = level;
    setnilvalue(&v->value);
    v->next = *pp;
    *pp = v;
    return v;
}

void luaF_close(lua_State* L, StkId level)
{
    UpVal* p;
    while ((p = static_cast<UpVal*>(L->openupval)) != nullptr && p->v >= level) {
        // Closing copies the slot's current value into the upvalue and repoints v at that copy, so
        // later reads no longer use the stack; only then is it linked to the collector.
        setobj(&p->value, p->v);
        p->v = &p->value;
        L->openupval = p->next;
        luaC_link(L, p, TagUpval);
    }
}

Proto* luaF_newproto(lua_State* L)
{
    void* block = luaM_realloc(L, nullptr, 0, sizeof(Proto));
    Proto* f = new (block) Proto;
    f->k = nullptr;
    f->sizek = 0;
    f->p = nullptr;
    f->sizep = 0;
    f->code = nullptr;
    f->sizecode = 0;
    f->sizelineinfo = 0;
    f->sizeupvalues = 0;
    f->nups = 0;
    f->upvalues = nullptr;
    f->numparams = 0;
    f->is_vararg = 0;
    f->maxstacksize = 0;
    f->lineinfo = nullptr;
    f->sizelocvars = 0;
    f->locvars = nullptr;
    f->lineDefined = 0;
    f->source = nullptr;
    f->gclist = nullptr;
    luaC_link(L, f, TagProto);
    return f;
}

void luaF_freeproto(lua_State* L, Proto* f)
{
    // The nested prototypes in p are separately linked objects; only the array holding them is
    // freed here.
    luaM_freearray(L, f->code, f->sizecode);
    luaM_freearray(L, f->p, f->sizep);
    luaM_freearray(L, f->k, f->sizek);
    luaM_freearray(L, f->lineinfo, f->sizelineinfo);
    luaM_freearray(L, f->locvars, f->sizelocvars);
    luaM_freearray(L, f->upvalues, f->sizeupvalues);
    luaM_free(L, f, sizeof(Proto));
}

const char* luaF_getlocalname(const Proto* f, int local_number, int pc)
{
    // The scan stops at the first variable starting after pc, relying on locvars being sorted by
    // startpc; each variable live at pc counts down local_number, so with a and b live, 2 names b.
    for (int i = 0; i < f->sizelocvars && f->locvars[i].startpc <= pc; i++) {
        if (pc < f->locvars[i].endpc) {
            local_number--;
            if (local_number == 0)
                return getstr(f->locvars[i].varname);
        }
    }
    return nullptr;
}

} // namespace lua
