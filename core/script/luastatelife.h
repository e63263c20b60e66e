#pragma once
// Whether a script state is still open, for engine objects that hold on to
// it (wrappers, threads, queued messages) and may outlive its lua_close.
//
// One per state, made on first use and kept in the state's registry as a
// userdata whose finalizer closes it; lua_close runs every finalizer, so
// from then on every holder's copy answers false.

#include <memory>

struct lua_State;

class TLuaStateLife {
public:
    // The life of the state L belongs to (L may be any of its threads).
    static std::shared_ptr<TLuaStateLife> Of(lua_State* L);

    explicit TLuaStateLife(lua_State* mainThread) : mMainThread(mainThread) {}
    TLuaStateLife(const TLuaStateLife&) = delete;
    TLuaStateLife& operator=(const TLuaStateLife&) = delete;

    bool IsOpen() const { return mOpen; }
    // The state's main thread while it is open, else null.
    lua_State* GetMainThread() const { return mOpen ? mMainThread : nullptr; }

private:
    static int Close(lua_State* L);

    lua_State* mMainThread;
    bool mOpen = true;
};
