#pragma once
// Stop-the-world mark and sweep. A collection runs when the block count
// reaches the threshold (checked at luaC_checkGC points, never inside an
// allocation, so half-built objects are safe); afterwards the threshold is
// twice the bytes in use, less the userdata kept only for finalization.

#include "core/script/lua/src/state.h"

namespace lua {

// Mark bits.
inline constexpr lu_byte MarkBit = 1;
inline constexpr lu_byte FixedBit = 2; // never collected
inline constexpr lu_byte FinalizedBit = 4;

struct GCState {
    GCObject* tmark; // gray list
    GCObject* wk;    // weak-key tables
    GCObject* wv;    // weak-value tables
    GCObject* wkv;   // weak tables
    global_State* g;
    lua_State* thread; // thread traversed last (for the mark hook)
    GCObject* threads; // threads traversed so far, linked by gclist
};

void luaC_link(lua_State* L, GCObject* o, lu_byte tt);
void luaC_collect(lua_State* L, int all);
void luaC_collectgarbage(lua_State* L);
void luaC_callGCTM(lua_State* L);
size_t luaC_separateudata(lua_State* L);
// Marks an object during a collection (for mark hooks).
void luaC_markobject(GCState* st, GCObject* o);

// Debug stress mode: every check point and every call runs a full
// collection, followed by a check that nothing reachable was freed. Release
// builds leave it out, so its test costs nothing there.
void luaC_setstress(bool on);
extern bool luaC_stressmode;
inline bool luaC_stress()
{
#ifdef NDEBUG
    return false;
#else
    return luaC_stressmode;
#endif
}

inline void luaC_checkGC(lua_State* L)
{
    if (G(L)->nblocks >= G(L)->GCthreshold || luaC_stress())
        luaC_collectgarbage(L);
}

} // namespace lua
