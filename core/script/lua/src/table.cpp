// Tables keep positive integer keys in an array part when at least half of
// its slots would be used, everything else in a hash part of 2^n nodes. A
// key lives in its main position or in a node chained from it; a colliding
// key that is not in its own main position is moved out to make room. New
// nodes are taken from `firstfree`, which only moves down; when it reaches
// the bottom the table is rehashed: the keys are counted by powers of two to
// choose the largest array size that stays half full, and the rest sizes the
// hash part. An empty hash part is the shared dummy node.
#include "core/script/lua/src/table.h"

#include "core/script/lua/src/debug.h"
#include "core/script/lua/src/gc.h"
#include "core/script/lua/src/mem.h"
#include "core/script/lua/src/state.h"

#include <climits>
#include <cstring>
#include <new>

namespace lua {

namespace {

constexpr int MaxBits = 24;
constexpr int MaxArraySize = 1 << MaxBits;

inline int twoto(int x)
{
    return 1 << x;
}
inline Node* gnode(const Table* t, int i)
{
    return &t->node[i];
}
inline Node* hashpow2(const Table* t, uint32_t n)
{
    return gnode(t, int(n & uint32_t(sizenode(t) - 1)));
}
inline Node* hashmod(const Table* t, uint32_t n)
{
    return gnode(t, int(n % uint32_t((sizenode(t) - 1) | 1)));
}
inline Node* hashpointer(const Table* t, const void* p)
{
    return hashmod(t, uint32_t(reinterpret_cast<uintptr_t>(p)));
}

Node* hashnum(const Table* t, double n)
{
    uint32_t a[sizeof(double) / sizeof(uint32_t)];
    n += 1; // folds -0 into +0
    std::memcpy(a, &n, sizeof(a));
    for (size_t i = 1; i < sizeof(a) / sizeof(a[0]); i++)
        a[0] += a[i];
    return hashmod(t, a[0]);
}

// Integer value of a number key, or a value that fails the equality test.
inline int number2int(double n)
{
    if (n >= double(INT_MIN) && n <= double(INT_MAX))
        return int(n);
    return INT_MIN;
}

// Index for the array part (1-based), or -1.
int arrayindex(const Value* key)
{
    if (ttisnumber(key)) {
        double n = nvalue(key);
        int k = number2int(n);
        if (double(k) == n && k >= 1 && ((unsigned(k) - 1) >> MaxBits) == 0)
            return k;
    }
    return -1;
}

} // namespace

Node* luaH_mainposition(const Table* t, const Value* key)
{
    switch (ttype(key)) {
    case LUA_TNUMBER:
        return hashnum(t, nvalue(key));
    case LUA_TSTRING:
    case LUA_TWSTRING:
        return hashpow2(t, tsvalue(key)->hash);
    case LUA_TBOOLEAN:
        return hashpow2(t, uint32_t(bvalue(key)));
    case LUA_TLIGHTUSERDATA:
        return hashpointer(t, pvalue(key));
    default:
        return hashpointer(t, gcvalue(key));
    }
}

// Position of key in the traversal order: -1 for nil (before the first).
static int findindex(lua_State* L, Table* t, StkId key)
{
    if (ttisnil(key))
        return -1;
    int i = arrayindex(key);
    if (i > 0 && i <= t->sizearray)
        return i - 1;
    for (Node* n = luaH_mainposition(t, key); n; n = n->next) {
        if (luaO_rawequalObj(&n->i_key, key))
            return int(n - t->node) + t->sizearray;
    }
    luaG_runerror(L, "invalid key for `next'");
}

int luaH_next(lua_State* L, Table* t, StkId key)
{
    int i = findindex(L, t, key);
    for (i++; i < t->sizearray; i++) {
        if (!ttisnil(&t->array[i])) {
            setnvalue(key, double(i + 1));
            setobj(key + 1, &t->array[i]);
            return 1;
        }
    }
    for (i -= t->sizearray; i < sizenode(t); i++) {
        if (!ttisnil(&gnode(t, i)->i_val)) {
            setobj(key, &gnode(t, i)->i_key);
            setobj(key + 1, &gnode(t, i)->i_val);
            return 1;
        }
    }
    return 0;
}

// Picks the array size: the largest power of two that stays at least half
// full. nums[i] counts keys in (2^(i-1), 2^i], nums[0] the key 1.
static void computesizes(const int nums[], int ntotal, int* narray, int* nhash)
{
    int a = nums[0];
    int na = a;
    int n = (na == 0) ? -1 : 0;
    for (int i = 1; a < *narray && *narray >= twoto(i - 1); i++) {
        if (nums[i] > 0) {
            a += nums[i];
            if (a >= twoto(i - 1)) {
                n = i;
                na = a;
            }
        }
    }
    *nhash = ntotal - na;
    *narray = (n == -1) ? 0 : twoto(n);
}

static void numuse(const Table* t, int* narray, int* nhash)
{
    int nums[MaxBits + 1];
    int totaluse = 0;
    int i = 0;
    int lg = 0;
    for (; lg <= MaxBits; lg++) {
        int ttlg = twoto(lg);
        if (ttlg > t->sizearray) {
            ttlg = t->sizearray;
            if (i >= ttlg)
                break;
        }
        nums[lg] = 0;
        for (; i < ttlg; i++) {
            if (!ttisnil(&t->array[i])) {
                nums[lg]++;
                totaluse++;
            }
        }
    }
    for (; lg <= MaxBits; lg++)
        nums[lg] = 0;
    *narray = totaluse;
    for (i = sizenode(t) - 1; i >= 0; i--) {
        const Node* n = &t->node[i];
        if (!ttisnil(&n->i_val)) {
            int k = arrayindex(&n->i_key);
            if (k >= 0) {
                nums[luaO_log2(unsigned(k - 1)) + 1]++;
                (*narray)++;
            }
            totaluse++;
        }
    }
    computesizes(nums, totaluse, narray, nhash);
}

static void setarrayvector(lua_State* L, Table* t, int size)
{
    if (size == t->sizearray)
        return; // most new tables have no array part
    luaM_reallocvector(L, t->array, t->sizearray, size);
    for (int i = t->sizearray; i < size; i++)
        setnilvalue(&t->array[i]);
    t->sizearray = size;
}

static void setnodevector(lua_State* L, Table* t, int lsize)
{
    if (lsize > MaxBits)
        luaG_runerror(L, "table overflow");
    int size = twoto(lsize);
    if (lsize == 0) {
        t->node = G(L)->dummynode;
    } else {
        t->node = luaM_newvector<Node>(L, size);
        for (int i = 0; i < size; i++) {
            t->node[i].next = nullptr;
            setnilvalue(&t->node[i].i_key);
            setnilvalue(&t->node[i].i_val);
        }
    }
    t->lsizenode = lu_byte(lsize);
    t->firstfree = gnode(t, size - 1);
}

static void resize(lua_State* L, Table* t, int nasize, int nhsize)
{
    int oldasize = t->sizearray;
    int oldhsize = t->lsizenode;
    Node* nold;
    Node temp[1];
    if (oldhsize) {
        nold = t->node;
    } else {
        // The dummy node is shared: take its entry out before anything can fail.
        temp[0] = t->node[0];
        nold = temp;
        setnilvalue(&G(L)->dummynode->i_key);
        setnilvalue(&G(L)->dummynode->i_val);
        G(L)->dummynode->next = nullptr;
    }
    if (nasize > oldasize)
        setarrayvector(L, t, nasize);
    setnodevector(L, t, nhsize);
    if (nasize < oldasize) {
        t->sizearray = nasize;
        for (int i = nasize; i < oldasize; i++) {
            if (!ttisnil(&t->array[i]))
                setobj(luaH_setnum(L, t, i + 1), &t->array[i]);
        }
        luaM_reallocvector(L, t->array, oldasize, nasize);
    }
    for (int i = twoto(oldhsize) - 1; i >= 0; i--) {
        Node* old = nold + i;
        if (!ttisnil(&old->i_val))
            setobj(luaH_set(L, t, &old->i_key), &old->i_val);
    }
    if (oldhsize)
        luaM_freearray(L, nold, twoto(oldhsize));
}

static void rehash(lua_State* L, Table* t)
{
    int nasize, nhsize;
    numuse(t, &nasize, &nhsize);
    resize(L, t, nasize, luaO_log2(unsigned(nhsize)) + 1);
}

Table* luaH_new(lua_State* L, int narray, int lnhash)
{
    void* block = luaM_realloc(L, nullptr, 0, sizeof(Table));
    Table* t = new (block) Table;
    const Value* mt = &G(L)->typemeta[LUA_TTABLE];
    t->metatable = ttistable(mt) ? hvalue(mt) : nullptr;
    t->flags = lu_byte(~0);
    t->array = nullptr;
    t->sizearray = 0;
    t->lsizenode = 0;
    t->node = nullptr;
    t->firstfree = nullptr;
    t->gclist = nullptr;
    // Link first so the collector frees a table whose parts failed to allocate.
    t->node = G(L)->dummynode;
    t->firstfree = t->node;
    luaC_link(L, t, LUA_TTABLE);
    setarrayvector(L, t, narray);
    setnodevector(L, t, lnhash);
    return t;
}

void luaH_free(lua_State* L, Table* t)
{
    if (t->lsizenode)
        luaM_freearray(L, t->node, sizenode(t));
    if (t->sizearray)
        luaM_freearray(L, t->array, t->sizearray);
    luaM_free(L, t, sizeof(Table));
}

// Inserts a key known to be absent; returns its value slot.
static Value* newkey(lua_State* L, Table* t, const Value* key)
{
    Node* mp = luaH_mainposition(t, key);
    if (!ttisnil(&mp->i_val)) {
        Node* othern = luaH_mainposition(t, &mp->i_key);
        Node* n = t->firstfree;
        if (othern != mp) {
            while (othern->next != mp)
                othern = othern->next;
            othern->next = n;
            *n = *mp;
            mp->next = nullptr;
            setnilvalue(&mp->i_val);
        } else {
            n->next = mp->next;
            mp->next = n;
            mp = n;
        }
    }
    setobj(&mp->i_key, key);
    for (;;) {
        if (ttisnil(&t->firstfree->i_key))
            return &mp->i_val;
        else if (t->firstfree == t->node)
            break;
        else
            t->firstfree--;
    }
    // No free node left: keep the new key counted, then grow.
    setbvalue(&mp->i_val, 0);
    rehash(L, t);
    Value* val = const_cast<Value*>(luaH_get(t, key));
    setnilvalue(val);
    return val;
}

const Value* luaH_getnumhash(Table* t, int key)
{
    double nk = key;
    Node* n = hashnum(t, nk);
    do {
        if (ttisnumber(&n->i_key) && nvalue(&n->i_key) == nk)
            return &n->i_val;
        n = n->next;
    } while (n);
    return &luaO_nilobject;
}

const Value* luaH_getany(Table* t, const Value* key)
{
    switch (ttype(key)) {
    case LUA_TSTRING:
    case LUA_TWSTRING:
        return luaH_getstr(t, tsvalue(key));
    case LUA_TNIL:
        return &luaO_nilobject;
    case LUA_TNUMBER: {
        int k = number2int(nvalue(key));
        if (double(k) == nvalue(key))
            return luaH_getnum(t, k);
        break;
    }
    default:
        break;
    }
    Node* n = luaH_mainposition(t, key);
    do {
        if (luaO_rawequalObj(&n->i_key, key))
            return &n->i_val;
        n = n->next;
    } while (n);
    return &luaO_nilobject;
}

Value* luaH_newkey(lua_State* L, Table* t, const Value* key)
{
    t->flags = 0;
    if (ttisnil(key))
        luaG_runerror(L, "table index is nil");
    if (ttisnumber(key) && nvalue(key) != nvalue(key))
        luaG_runerror(L, "table index is NaN");
    return newkey(L, t, key);
}

Value* luaH_setnum(lua_State* L, Table* t, int key)
{
    const Value* p = luaH_getnum(t, key);
    if (p != &luaO_nilobject)
        return const_cast<Value*>(p);
    Value k;
    setnvalue(&k, key);
    return newkey(L, t, &k);
}

} // namespace lua
