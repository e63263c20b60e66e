/*
 * Creates and destroys states and their threads. lua_open allocates the main lua_State with the
 * process-wide allocator, then runs f_luaopen under protection to build the shared global_State,
 * the stack, the metatables, the registry and the string table; if that fails, close_state frees
 * whatever was made. luaE_newthread and luaE_freethread add and remove coroutines that share the
 * global_State, calling the process-wide hooks. lua_close runs pending finalizers on the main
 * thread, repeating after each error, then notifies and frees everything through the allocator
 * saved in the global state.
 */
#include "core/script/lua/src/state.h"

#include "core/script/lua/src/calls.h"
#include "core/script/lua/src/func.h"
#include "core/script/lua/src/gc.h"
#include "core/script/lua/src/parser.h"
#include "core/script/lua/src/stringtable.h"
#include "core/script/lua/src/table.h"

#include <new>

namespace lua {

lua_Alloc luaE_allocf = luaM_defaultrealloc;
void* luaE_allocud = nullptr;
size_t luaE_initbuffsize = 0;
ThreadHook luaE_newthreadhook = nullptr;
ThreadHook luaE_freethreadhook = nullptr;

namespace {

int defaultpanic(lua_State*)
{
    return 0;
}

void stack_init(lua_State* L1, lua_State* L)
{
    // Both arrays come from L, the creating thread; stack_last stops ExtraStack slots short of the
    // end, so writes a little past it stay in bounds.
    L1->stack = luaM_newvector<Value>(L, BasicStackSize + ExtraStack);
    L1->stacksize = BasicStackSize + ExtraStack;
    for (int i = 0; i < L1->stacksize; i++)
        setnilvalue(&L1->stack[i]);
    L1->top = L1->stack;
    L1->stack_last = L1->stack + (L1->stacksize - ExtraStack) - 1;
    L1->base_ci = luaM_newvector<CallInfo>(L, BasicCiSize);
    L1->ci = L1->base_ci;
    L1->ci->state = CI_C;
    L1->ci->func = L1->top;
    setnilvalue(L1->top++); // the frame's function slot
    L1->base = L1->ci->base = L1->top;
    L1->ci->top = L1->top + LUA_MINSTACK;
    L1->ci->savedpc = nullptr;
    L1->ci->nresults = 0;
    L1->ci->tailcalls = 0;
    L1->size_ci = BasicCiSize;
    L1->end_ci = L1->base_ci + L1->size_ci;
}

void freestack(lua_State* L, lua_State* L1)
{
    luaM_freearray(L, L1->base_ci, L1->size_ci);
    luaM_freearray(L, L1->stack, L1->stacksize);
}

// Nulls every pointer and size, so a thread can be freed or traversed before its stack exists.
void preinit_state(lua_State* L)
{
    L->stack = nullptr;
    L->stacksize = 0;
    L->errorJmp = nullptr;
    L->openupval = nullptr;
    L->size_ci = 0;
    L->baseCcalls = 0;
    L->base_ci = L->ci = L->end_ci = nullptr;
    L->top = L->base = L->stack_last = nullptr;
    L->errfunc = 0;
    L->gclist = nullptr;
    L->inbuffer = 0;
    L->next = nullptr;
    L->tt = LUA_TTHREAD;
    L->marked = 0;
    setnilvalue(&L->_gt);
}

void f_luaopen(lua_State* L, void*)
{
    // Allocated through the process-wide allocator directly because g does not exist yet; a
    // failure throws under lua_open's protected call.
    void* block = luaE_allocf(luaE_allocud, nullptr, 0, sizeof(global_State), 0, 0);
    if (block == nullptr)
        luaD_throw(L, LUA_ERRMEM);
    global_State* g = new (block) global_State;
    L->l_G = g;
    g->mainthread = L;
    g->GCthreshold = 0; // unfinished: no collection while opening
    g->strt.size = 0;
    g->strt.nuse = 0;
    g->strt.hash = nullptr;
    setnilvalue(&g->_defaultmeta);
    setnilvalue(&g->_registry);
    g->buff = nullptr;
    g->buffsize = 0;
    g->panic = defaultpanic;
    g->rootgc = nullptr;
    g->rootudata = nullptr;
    g->tmudata = nullptr;
    setnilvalue(&g->dummynode->i_key);
    setnilvalue(&g->dummynode->i_val);
    g->dummynode->next = nullptr;
    g->allocfn = luaE_allocf;
    g->allocud = luaE_allocud;
    g->nblocks = sizeof(lua_State) + sizeof(global_State);
    g->gcmarkhook = nullptr;
    g->nthreads = 0;
    g->closing = false;
    g->reporter = nullptr;
    g->reporterud = nullptr;
    g->closenotice = nullptr;
    g->closenoticeud = nullptr;
    for (auto& tm : g->tmname)
        tm = nullptr;
    for (auto& m : g->typemeta)
        setnilvalue(&m);
    stack_init(L, L);
    // The default metatable is its own metatable.
    sethvalue(&g->_defaultmeta, luaH_new(L, 0, 0));
    hvalue(&g->_defaultmeta)->metatable = hvalue(&g->_defaultmeta);
    // Tag 0 gets no table; every other type's metatable has the default metatable as its own
    // metatable.
    for (int tag = 1; tag < NumTypeMeta; tag++) {
        Table* t = luaH_new(L, 0, 0);
        t->metatable = hvalue(&g->_defaultmeta);
        sethvalue(&g->typemeta[tag], t);
    }
    sethvalue(gt(L), luaH_new(L, 0, 4));
    sethvalue(registry(L), luaH_new(L, 4, 4));
    // The string table starts with 32 buckets, a power of two as its bucket mask needs, and must
    // exist before the next calls intern strings.
    luaS_resize(L, 32);
    luaT_init(L);
    luaX_init(L);
    // Interned and fixed now, so the text is never collected and a later lookup of it finds it
    // without allocating.
    luaS_fix(luaS_new(L, "not enough memory"));
    // Collection is first allowed once allocated bytes reach four times what opening used.
    g->GCthreshold = 4 * g->nblocks;
    if (luaE_initbuffsize > 0)
        luaZ_openspace(L, luaE_initbuffsize);
}

void close_state(lua_State* L)
{
    // g is null when f_luaopen failed before creating it; then only the lua_State block is freed.
    global_State* g = G(L);
    // Open upvalues are closed first because they point into the stack freed below.
    luaF_close(L, L->stack);
    if (g) {
        luaC_collect(L, 1);
        luaS_freeall(L);
        luaM_freearray(L, g->buff, int(g->buffsize));
        freestack(L, L);
        // The allocator and its data are copied out because g's block is destroyed and freed
        // before the lua_State is.
        lua_Alloc allocfn = g->allocfn;
        void* ud = g->allocud;
        g->~global_State();
        allocfn(ud, g, sizeof(global_State), 0, 0, 0);
        allocfn(ud, L, sizeof(lua_State), 0, 0, 0);
    } else {
        luaE_allocf(luaE_allocud, L, sizeof(lua_State), 0, 0, 0);
    }
}

} // namespace

char* luaZ_openspace(lua_State* L, size_t n)
{
    global_State* g = G(L);
    if (n > g->buffsize) {
        if (n < 32)
            n = 32;
        // inbuffer is restored both on success and when the reallocation throws, so the flag never
        // stays set after the call.
        int old = L->inbuffer;
        L->inbuffer = 1;
        try {
            g->buff = static_cast<char*>(luaM_realloc(L, g->buff, g->buffsize, n));
        } catch (...) {
            L->inbuffer = old;
            throw;
        }
        L->inbuffer = old;
        g->buffsize = n;
    }
    return g->buff;
}

lua_State* luaE_newthread(lua_State* L)
{
    void* block = luaM_realloc(L, nullptr, 0, sizeof(lua_State));
    lua_State* L1 = new (block) lua_State;
    preinit_state(L1);
    L1->l_G = L->l_G;
    // Linked to the collector before its stack exists; preinit_state has already made it a valid
    // empty thread.
    luaC_link(L, L1, LUA_TTHREAD);
    G(L)->nthreads++;
    stack_init(L1, L);
    // The new thread shares its creator's table of globals.
    setobj(gt(L1), gt(L));
    if (luaE_newthreadhook)
        luaE_newthreadhook(L, L1);
    return L1;
}

void luaE_freethread(lua_State* L, lua_State* L1)
{
    if (luaE_freethreadhook)
        luaE_freethreadhook(L, L1);
    luaF_close(L1, L1->stack);
    freestack(L, L1);
    luaM_free(L, L1, sizeof(lua_State));
    G(L)->nthreads--;
}

} // namespace lua

using namespace lua;

lua_State* lua_open()
{
    void* block = luaE_allocf(luaE_allocud, nullptr, 0, sizeof(lua_State), 0, 0);
    if (block == nullptr)
        return nullptr;
    lua_State* L = new (block) lua_State;
    preinit_state(L);
    L->l_G = nullptr;
    // Running f_luaopen protected turns a memory error while opening into a status; close_state
    // then frees whatever was built.
    if (luaD_rawrunprotected(L, f_luaopen, nullptr) != 0) {
        close_state(L);
        return nullptr;
    }
    return L;
}

static void callallgcTM(lua_State* L, void*)
{
    luaC_callGCTM(L);
}

void lua_close(lua_State* L)
{
    // Any thread of the state may be passed; closing always proceeds on the main thread.
    L = G(L)->mainthread;
    G(L)->closing = true;
    luaF_close(L, L->stack);
    luaC_separateudata(L);
    L->errfunc = 0;
    // A state may close inside a call of another one, or of an error
    // handler or a finalizer: its finalizers go on from the depth of C
    // calls the thread is at, under their own ceiling (MaxCloseCCalls), and
    // the count is left as it was.
    const int nCcalls = luaE_nCcalls;
    // Each pass that ends in an error resets the main thread to its base frame and runs the
    // remaining finalizers again, until one pass completes.
    do {
        L->ci = L->base_ci;
        L->base = L->top = L->ci->base;
        luaE_nCcalls = nCcalls;
    } while (luaD_rawrunprotected(L, callallgcTM, nullptr) != 0);
    luaE_nCcalls = nCcalls;
    if (G(L)->closenotice)
        G(L)->closenotice(G(L)->closenoticeud);
    close_state(L);
}
