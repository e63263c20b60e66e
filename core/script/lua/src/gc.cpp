// Stop-the-world mark and sweep.
//
// Marking starts from the roots (default metatable, per-type metatables,
// registry, the main thread and the running thread) and works through a
// gray list of tables, closures, prototypes and threads linked by their
// gclist fields. Strings are marked without traversal. Tables whose
// metatable has a "__mode" with 'k' or 'v' are traversed without marking
// the weak parts and queued; after marking, entries with unmarked
// collectable keys or values are cleared (strings count as values that are
// always alive). Unmarked userdata with a "__gc" metamethod are moved to
// tmudata, marked again for this cycle, and finalized once after the sweep
// (their finalized bit keeps them from being queued twice); each goes back
// to the userdata list unmarked, as any survivor of a sweep.
//
// Every thread traversed is linked on a list of its own; once the sweep is
// done their stacks and CallInfo arrays shrink where little of them is in
// use. Resizing waits until then so a failed allocation cannot leave the
// marks half set.
#include "core/script/lua/src/gc.h"

#include "core/script/lua/src/calls.h"
#include "core/script/lua/src/func.h"
#include "core/script/lua/src/stringtable.h"
#include "core/script/lua/src/table.h"
#include "core/script/lua/src/tagmethods.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace lua {

bool luaC_stressmode = false;

namespace {

constexpr lu_byte KeyWeak = 0x10;
constexpr lu_byte ValueWeak = 0x20;

inline bool ismarked(const GCObject* o)
{
    return (o->marked & MarkBit) != 0;
}

void reallymarkobject(GCState* st, GCObject* o);

inline void markvalue(GCState* st, const Value* v)
{
    if (iscollectable(v) && !ismarked(gcvalue(v)))
        reallymarkobject(st, gcvalue(v));
}

inline void markobj(GCState* st, GCObject* o)
{
    if (o && !ismarked(o))
        reallymarkobject(st, o);
}

void reallymarkobject(GCState* st, GCObject* o)
{
    o->marked |= MarkBit;
    switch (o->tt) {
    case LUA_TSTRING:
    case LUA_TWSTRING:
    case LUA_TUSERDATA: {
        if (o->tt == LUA_TUSERDATA)
            markobj(st, static_cast<Udata*>(o)->metatable);
        break;
    }
    case LUA_TFUNCTION:
        static_cast<Closure*>(o)->gclist = st->tmark;
        st->tmark = o;
        break;
    case LUA_TTABLE:
        static_cast<Table*>(o)->gclist = st->tmark;
        st->tmark = o;
        break;
    case LUA_TTHREAD:
        static_cast<lua_State*>(o)->gclist = st->tmark;
        st->tmark = o;
        break;
    case TagProto:
        static_cast<Proto*>(o)->gclist = st->tmark;
        st->tmark = o;
        break;
    case TagUpval: {
        UpVal* uv = static_cast<UpVal*>(o);
        markvalue(st, uv->v);
        break;
    }
    default:
        break;
    }
}

void traversetable(GCState* st, Table* h)
{
    bool weakkey = false;
    bool weakvalue = false;
    markobj(st, h->metatable);
    if (h->metatable) {
        const Value* mode = fasttm(st->g->mainthread, h->metatable, TM_MODE);
        if (mode && ttisstring(mode)) {
            weakkey = std::strchr(svalue(mode), 'k') != nullptr;
            weakvalue = std::strchr(svalue(mode), 'v') != nullptr;
        }
    }
    h->marked &= lu_byte(~(KeyWeak | ValueWeak));
    if (weakkey || weakvalue) {
        GCObject** list;
        h->marked |= lu_byte((weakkey ? KeyWeak : 0) | (weakvalue ? ValueWeak : 0));
        list = (weakkey && weakvalue) ? &st->wkv : weakkey ? &st->wk : &st->wv;
        h->gclist = *list;
        *list = h;
    }
    if (!weakvalue) {
        for (int i = 0; i < h->sizearray; i++)
            markvalue(st, &h->array[i]);
    }
    for (int i = sizenode(h) - 1; i >= 0; i--) {
        Node* n = &h->node[i];
        if (!ttisnil(&n->i_val)) {
            if (!weakkey)
                markvalue(st, &n->i_key);
            if (!weakvalue)
                markvalue(st, &n->i_val);
        }
    }
}

void traverseproto(GCState* st, Proto* f)
{
    markobj(st, f->source);
    for (int i = 0; i < f->sizek; i++) {
        if (ttisstring(&f->k[i]) || ttiswstring(&f->k[i]))
            markobj(st, gcvalue(&f->k[i]));
    }
    for (int i = 0; i < f->sizeupvalues; i++)
        markobj(st, f->upvalues[i]);
    for (int i = 0; i < f->sizep; i++)
        markobj(st, f->p[i]);
    for (int i = 0; i < f->sizelocvars; i++)
        markobj(st, f->locvars[i].varname);
}

void traverseclosure(GCState* st, Closure* cl)
{
    if (cl->isC) {
        for (int i = 0; i < cl->nupvalues; i++)
            markvalue(st, &cl_upvalue(cl)[i]);
    } else {
        markvalue(st, &cl->g);
        markobj(st, cl->p);
        for (int i = 0; i < cl->nupvalues; i++) {
            UpVal* u = cl_upvals(cl)[i];
            // Open upvalues keep their permanent mark; mark the value they
            // see in either case so a dying thread's slot stays valid.
            if (u) {
                u->marked |= MarkBit;
                markvalue(st, u->v);
            }
        }
    }
}

void traversestack(GCState* st, lua_State* L1)
{
    markvalue(st, gt(L1));
    if (L1->stack) {
        StkId lim = L1->top;
        for (CallInfo* ci = L1->base_ci; ci <= L1->ci; ci++) {
            if (lim < ci->top)
                lim = ci->top;
        }
        StkId o = L1->stack;
        for (; o < L1->top; o++)
            markvalue(st, o);
        for (; o <= lim && o < L1->stack + L1->stacksize; o++)
            setnilvalue(o);
    }
    // Its gray-list link is spent: reuse it for the list of live threads.
    L1->gclist = st->threads;
    st->threads = L1;
    if (st->g->gcmarkhook) {
        st->thread = L1;
        st->g->gcmarkhook(st);
    }
}

void propagatemarks(GCState* st)
{
    while (st->tmark) {
        GCObject* o = st->tmark;
        switch (o->tt) {
        case LUA_TTABLE: {
            Table* h = static_cast<Table*>(o);
            st->tmark = h->gclist;
            traversetable(st, h);
            break;
        }
        case LUA_TFUNCTION: {
            Closure* cl = static_cast<Closure*>(o);
            st->tmark = cl->gclist;
            traverseclosure(st, cl);
            break;
        }
        case LUA_TTHREAD: {
            lua_State* th = static_cast<lua_State*>(o);
            st->tmark = th->gclist;
            traversestack(st, th);
            break;
        }
        case TagProto: {
            Proto* p = static_cast<Proto*>(o);
            st->tmark = p->gclist;
            traverseproto(st, p);
            break;
        }
        default:
            st->tmark = nullptr;
            break;
        }
    }
}

// A value survives a weak table when it is not collectable or was marked.
// Strings of both kinds are values, never weak references.
bool valismarked(const Value* o)
{
    if (ttisstring(o) || ttiswstring(o)) {
        gcvalue(o)->marked |= MarkBit;
        return true;
    }
    return !iscollectable(o) || ismarked(gcvalue(o));
}

void removekey(Node* n)
{
    setnilvalue(&n->i_val);
}

void cleartablekeys(GCObject* l)
{
    while (l) {
        Table* h = static_cast<Table*>(l);
        for (int i = sizenode(h) - 1; i >= 0; i--) {
            Node* n = &h->node[i];
            if (!ttisnil(&n->i_val) && !valismarked(&n->i_key))
                removekey(n);
        }
        l = h->gclist;
    }
}

void cleartablevalues(GCObject* l)
{
    while (l) {
        Table* h = static_cast<Table*>(l);
        for (int i = 0; i < h->sizearray; i++) {
            if (!valismarked(&h->array[i]))
                setnilvalue(&h->array[i]);
        }
        for (int i = sizenode(h) - 1; i >= 0; i--) {
            Node* n = &h->node[i];
            if (!ttisnil(&n->i_val) && !valismarked(&n->i_val))
                removekey(n);
        }
        l = h->gclist;
    }
}

void freeobj(lua_State* L, GCObject* o)
{
    switch (o->tt) {
    case TagProto:
        luaF_freeproto(L, static_cast<Proto*>(o));
        break;
    case LUA_TFUNCTION:
        luaF_freeclosure(L, static_cast<Closure*>(o));
        break;
    case TagUpval:
        luaM_free(L, o, sizeof(UpVal));
        break;
    case LUA_TTABLE:
        luaH_free(L, static_cast<Table*>(o));
        break;
    case LUA_TTHREAD:
        luaE_freethread(L, static_cast<lua_State*>(o));
        break;
    case LUA_TSTRING: {
        TString* s = static_cast<TString*>(o);
        G(L)->strt.nuse--;
        luaM_free(L, o, sizeof(TString) + s->len + 1);
        break;
    }
    case LUA_TWSTRING: {
        TString* s = static_cast<TString*>(o);
        G(L)->strt.nuse--;
        luaM_free(L, o, sizeof(TString) + 2 * (size_t(s->len) + 1));
        break;
    }
    case LUA_TUSERDATA:
        luaM_free(L, o, udata_allocsize(static_cast<Udata*>(o)));
        break;
    default:
        break;
    }
}

// Frees unmarked objects (all of them with `all`, fixed ones excepted) and
// clears the marks of the survivors.
void sweeplist(lua_State* L, GCObject** p, bool all)
{
    GCObject* curr;
    while ((curr = *p) != nullptr) {
        bool keep = !all && ((curr->marked & FixedBit) || ismarked(curr));
        if (keep) {
            curr->marked &= lu_byte(~MarkBit);
            p = &curr->next;
        } else {
            *p = curr->next;
            freeobj(L, curr);
        }
    }
}

void sweepstrings(lua_State* L, bool all)
{
    for (int i = 0; i < G(L)->strt.size; i++)
        sweeplist(L, &G(L)->strt.hash[i], all);
}

void checkSizes(lua_State* L, GCObject* threads)
{
    global_State* g = G(L);
    for (GCObject* o = threads; o; o = static_cast<lua_State*>(o)->gclist)
        luaD_shrinkstack(L, static_cast<lua_State*>(o));
    if (g->strt.nuse < uint32_t(g->strt.size / 4) && g->strt.size > 64)
        luaS_resize(L, g->strt.size / 2);
    if (g->buffsize > 64 && g->buffsize > 2 * luaE_initbuffsize) {
        size_t newsize = g->buffsize / 2;
        if (newsize < luaE_initbuffsize)
            newsize = luaE_initbuffsize;
        g->buff = static_cast<char*>(luaM_realloc(L, g->buff, g->buffsize, newsize));
        g->buffsize = newsize;
    }
}

void marktmu(GCState* st)
{
    for (GCObject* u = st->g->tmudata; u; u = u->next) {
        u->marked |= MarkBit;
        markobj(st, static_cast<Udata*>(u)->metatable);
    }
}

void markroot(GCState* st, lua_State* L)
{
    global_State* g = st->g;
    markvalue(st, &g->_defaultmeta);
    for (const Value& m : g->typemeta)
        markvalue(st, &m);
    markvalue(st, &g->_registry);
    // The main thread is on no sweep list, so its mark is never cleared.
    reallymarkobject(st, g->mainthread);
    if (L != g->mainthread)
        markobj(st, L);
    if (g->gcmarkhook) {
        st->thread = g->mainthread;
        g->gcmarkhook(st);
    }
}

// Returns the bytes of userdata kept only for their finalizers; *threads
// receives the list of live threads.
size_t mark(lua_State* L, GCObject** threads)
{
    GCState st;
    st.g = G(L);
    st.tmark = nullptr;
    st.threads = nullptr;
    st.wk = st.wv = st.wkv = nullptr;
    st.thread = L;
    markroot(&st, L);
    propagatemarks(&st);
    cleartablevalues(st.wkv);
    cleartablevalues(st.wv);
    GCObject* wkv = st.wkv;
    GCObject* wk = st.wk;
    st.wkv = st.wk = st.wv = nullptr;
    size_t deadmem = luaC_separateudata(L);
    marktmu(&st);
    propagatemarks(&st);
    cleartablekeys(wkv);
    cleartablekeys(wk);
    cleartablekeys(st.wk);
    cleartablevalues(st.wv);
    cleartablekeys(st.wkv);
    cleartablevalues(st.wkv);
    *threads = st.threads;
    return deadmem;
}

struct SFinalizer {
    Value tm;
    Udata* udata;
};

// A finalizer of a closing state runs wherever the state is closed, below
// a ceiling of its own; any other collection's, and their reports, count
// as every call does.
void callgcfunction(lua_State* L, StkId func)
{
    if (G(L)->closing)
        luaD_callclosing(L, func, 0);
    else
        luaD_call(L, func, 0);
}

void callfinalizer(lua_State* L, void* ud)
{
    const SFinalizer* f = static_cast<const SFinalizer*>(ud);
    luaD_checkstack(L, 2);
    setobj(L->top, &f->tm);
    setuvalue(L->top + 1, f->udata);
    L->top += 2;
    callgcfunction(L, L->top - 2);
}

// Calls the global _ALERT (read raw) with a copy of the error value on the
// top; raises when there is none or it fails.
void callalert(lua_State* L, void*)
{
    luaD_checkstack(L, 2);
    if (!ttistable(gt(L)))
        luaD_throw(L, LUA_ERRRUN);
    const Value* alert = luaH_getstr(hvalue(gt(L)), luaS_new(L, "_ALERT"));
    if (!ttisfunction(alert))
        luaD_throw(L, LUA_ERRRUN);
    setobj(L->top, alert);
    setobj(L->top + 1, L->top - 1);
    L->top += 2;
    callgcfunction(L, L->top - 2);
}

// Calls the state's reporter with a copy of the error value on the top.
void callreporter(lua_State* L, void*)
{
    luaD_checkstack(L, LUA_MINSTACK + 1);
    setobj(L->top, L->top - 1);
    L->top++;
    G(L)->reporter(L, G(L)->reporterud);
}

// Where the finalizer reports to when neither the reporter nor _ALERT can
// take it, as a failed lua_dostring does.
void writeerror(const Value* v)
{
    if (ttisstring(v))
        std::fprintf(stderr, "%s\n", svalue(v));
    else if (ttisnumber(v))
        std::fprintf(stderr, "%.14g\n", double(nvalue(v)));
    else
        std::fprintf(stderr, "(error object is not a string)\n");
}

// A collection falls due wherever the running code allocates, inside a
// protected call or outside any, so a finalizer's error belongs to no code
// it could be raised in: it is caught here and handed to the state's
// reporter, or without one reported like a failed lua_dostring (to _ALERT,
// else the standard error stream), and the collection and the interrupted
// code go on.
void do1gcTM(lua_State* L, Udata* udata)
{
    const Value* tm = fasttm(L, udata->metatable, TM_GC);
    if (tm == nullptr || !ttisfunction(tm))
        return;
    SFinalizer f{*tm, udata};
    const ptrdiff_t top = savestack(L, L->top);
    if (luaD_pcall(L, callfinalizer, &f, top, 0) != 0 &&
        luaD_pcall(L, G(L)->reporter ? callreporter : callalert, nullptr, savestack(L, L->top), 0) != 0)
        writeerror(restorestack(L, top));
    L->top = restorestack(L, top);
}

#ifndef NDEBUG
// Debug check after a collection: everything reachable from the roots is
// still on one of the collector's lists (so nothing reachable was freed).
void checkinvariants(lua_State* L)
{
    global_State* g = G(L);
    std::unordered_set<const GCObject*> live;
    for (GCObject* o = g->rootgc; o; o = o->next)
        live.insert(o);
    for (GCObject* o = g->rootudata; o; o = o->next)
        live.insert(o);
    for (GCObject* o = g->tmudata; o; o = o->next)
        live.insert(o);
    for (int i = 0; i < g->strt.size; i++)
        for (GCObject* o = g->strt.hash[i]; o; o = o->next)
            live.insert(o);
    live.insert(g->mainthread);
    for (GCObject* o = g->rootgc; o; o = o->next) {
        if (o->tt == LUA_TTHREAD)
            for (GCObject* u = static_cast<lua_State*>(o)->openupval; u; u = u->next)
                live.insert(u);
    }
    for (GCObject* u = g->mainthread->openupval; u; u = u->next)
        live.insert(u);

    std::unordered_set<const GCObject*> seen;
    std::vector<const GCObject*> todo;
    auto visit = [&](const GCObject* o) {
        if (o == nullptr || !seen.insert(o).second)
            return;
        if (live.count(o) == 0) {
            std::fprintf(stderr, "collector invariant: reachable object %p (tag %d) was freed\n",
                         static_cast<const void*>(o), o->tt);
            std::abort();
        }
        todo.push_back(o);
    };
    auto visitvalue = [&](const Value* v) {
        if (iscollectable(v))
            visit(gcvalue(v));
    };
    visitvalue(&g->_registry);
    visitvalue(&g->_defaultmeta);
    for (const Value& m : g->typemeta)
        visitvalue(&m);
    for (TString* ts : g->tmname)
        visit(ts);
    visit(g->mainthread);
    visit(L);
    while (!todo.empty()) {
        const GCObject* o = todo.back();
        todo.pop_back();
        switch (o->tt) {
        case LUA_TTABLE: {
            const Table* h = static_cast<const Table*>(o);
            visit(h->metatable);
            for (int i = 0; i < h->sizearray; i++)
                visitvalue(&h->array[i]);
            for (int i = 0; i < sizenode(h); i++) {
                if (!ttisnil(&h->node[i].i_val)) {
                    visitvalue(&h->node[i].i_key);
                    visitvalue(&h->node[i].i_val);
                }
            }
            break;
        }
        case LUA_TUSERDATA:
            visit(static_cast<const Udata*>(o)->metatable);
            break;
        case LUA_TFUNCTION: {
            Closure* cl = const_cast<Closure*>(static_cast<const Closure*>(o));
            if (cl->isC) {
                for (int i = 0; i < cl->nupvalues; i++)
                    visitvalue(&cl_upvalue(cl)[i]);
            } else {
                visit(cl->p);
                visitvalue(&cl->g);
                for (int i = 0; i < cl->nupvalues; i++)
                    visit(cl_upvals(cl)[i]);
            }
            break;
        }
        case TagUpval:
            visitvalue(static_cast<const UpVal*>(o)->v);
            break;
        case TagProto: {
            const Proto* f = static_cast<const Proto*>(o);
            visit(f->source);
            for (int i = 0; i < f->sizek; i++)
                visitvalue(&f->k[i]);
            for (int i = 0; i < f->sizep; i++)
                visit(f->p[i]);
            for (int i = 0; i < f->sizeupvalues; i++)
                visit(f->upvalues[i]);
            for (int i = 0; i < f->sizelocvars; i++)
                visit(f->locvars[i].varname);
            break;
        }
        case LUA_TTHREAD: {
            const lua_State* th = static_cast<const lua_State*>(o);
            visitvalue(&th->_gt);
            for (const Value* v = th->stack; th->stack && v < th->top; v++)
                visitvalue(v);
            break;
        }
        default:
            break;
        }
    }
}
#endif

} // namespace

void luaC_setstress(bool on)
{
#ifdef NDEBUG
    (void)on; // a debugging aid only
#else
    luaC_stressmode = on;
#endif
}

void luaC_markobject(GCState* st, GCObject* o)
{
    markobj(st, o);
}

void luaC_link(lua_State* L, GCObject* o, lu_byte tt)
{
    o->next = G(L)->rootgc;
    G(L)->rootgc = o;
    o->marked = 0;
    o->tt = tt;
}

size_t luaC_separateudata(lua_State* L)
{
    size_t deadmem = 0;
    GCObject** p = &G(L)->rootudata;
    GCObject* curr;
    GCObject* collected = nullptr;
    GCObject** lastcollected = &collected;
    while ((curr = *p) != nullptr) {
        Udata* u = static_cast<Udata*>(curr);
        if (ismarked(curr) || (curr->marked & FinalizedBit) || fasttm(L, u->metatable, TM_GC) == nullptr) {
            p = &curr->next;
        } else {
            deadmem += udata_allocsize(u);
            *p = curr->next;
            curr->next = nullptr;
            *lastcollected = curr;
            lastcollected = &curr->next;
        }
    }
    *lastcollected = G(L)->tmudata;
    G(L)->tmudata = collected;
    return deadmem;
}

void luaC_callGCTM(lua_State* L)
{
    global_State* g = G(L);
    // Finalizers may allocate; no collection may start while they run.
    lu_mem oldt = g->GCthreshold;
    bool oldstress = luaC_stressmode;
    g->GCthreshold = 2 * g->nblocks + (lu_mem(1) << 30);
    luaC_stressmode = false;
    try {
        while (g->tmudata) {
            GCObject* o = g->tmudata;
            Udata* udata = static_cast<Udata*>(o);
            g->tmudata = udata->next;
            udata->next = g->rootudata;
            g->rootudata = o;
            // The list of objects awaiting finalization is never swept, so
            // the mark it was kept with for its cycle is cleared here, as a
            // sweep does for every survivor: an object its finalizer keeps
            // must be marked afresh by the next cycle, metatable and all.
            o->marked = lu_byte((o->marked & ~MarkBit) | FinalizedBit);
            do1gcTM(L, udata);
        }
    } catch (...) {
        g->GCthreshold = oldt;
        luaC_stressmode = oldstress;
        throw;
    }
    g->GCthreshold = oldt;
    luaC_stressmode = oldstress;
}

void luaC_collect(lua_State* L, int all)
{
    if (!all && G(L)->nthreads > 0) {
        // Upvalues still open on a dying thread are closed before the sweep
        // and kept for this cycle: live closures may share them, and their
        // values were marked through those closures.
        for (GCObject* o = G(L)->rootgc; o; o = o->next) {
            if (o->tt != LUA_TTHREAD || ismarked(o))
                continue;
            lua_State* th = static_cast<lua_State*>(o);
            while (th->openupval) {
                UpVal* uv = static_cast<UpVal*>(th->openupval);
                setobj(&uv->value, uv->v);
                uv->v = &uv->value;
                th->openupval = uv->next;
                luaC_link(L, uv, TagUpval);
                uv->marked = MarkBit;
            }
        }
    }
    sweepstrings(L, all != 0);
    sweeplist(L, &G(L)->rootudata, all != 0);
    sweeplist(L, &G(L)->rootgc, all != 0);
}

void luaC_collectgarbage(lua_State* L)
{
    global_State* g = G(L);
    GCObject* threads = nullptr;
    size_t deadmem = mark(L, &threads);
    luaC_collect(L, 0);
    checkSizes(L, threads);
    // Userdata awaiting finalization are freed by the next cycle.
    g->GCthreshold = 2 * g->nblocks - (deadmem < 2 * g->nblocks ? deadmem : 0);
#ifndef NDEBUG
    if (luaC_stressmode)
        checkinvariants(L);
#endif
    luaC_callGCTM(L);
}

} // namespace lua
