#pragma once
// Whether a script state is still open, for engine objects that hold on to
// it (wrappers, threads, queued messages) and may outlive its lua_close.
//
// One per state, made on first use and kept by the state's close notice:
// lua_close tells it once the state's last finalizer has run, without
// running any script code, so from then on every holder's copy answers
// false.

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
    static void Close(void* held);

    lua_State* mMainThread;
    bool mOpen = true;
};
