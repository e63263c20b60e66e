#pragma once
// Keeps a coroutine thread of a state alive while engine code runs scripts
// on it.

#include <memory>

struct lua_State;
class TLuaObjectWrapper;

class TLuaThread {
public:
    // Creates a new thread on `state` and anchors it in that state's registry.
    explicit TLuaThread(lua_State* state);
    // Releases the anchor, so the collector may reclaim the thread; after
    // the state's lua_close there is nothing left to release.
    virtual ~TLuaThread();
    TLuaThread(const TLuaThread&) = delete;
    TLuaThread& operator=(const TLuaThread&) = delete;

    // Valid while the state is open.
    lua_State* GetThread() const { return mThread; }

private:
    std::unique_ptr<TLuaObjectWrapper> mAnchor;
    lua_State* mThread;
};
