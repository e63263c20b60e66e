#pragma once
// Anchors one script value in the registry of a state, keyed by the
// wrapper's own address, so the collector keeps the value exactly as long as
// the wrapper lives. The address is the identity: wrappers are never copied
// or moved.

struct lua_State;

class TLuaObjectWrapper {
public:
    // Pops the value on the top of L's stack and anchors it.
    explicit TLuaObjectWrapper(lua_State* state);
    // Clears the registry entry; the value may then be collected.
    virtual ~TLuaObjectWrapper();
    TLuaObjectWrapper(const TLuaObjectWrapper&) = delete;
    TLuaObjectWrapper& operator=(const TLuaObjectWrapper&) = delete;

    // Pushes the anchored value.
    void Push() const;
    lua_State* GetState() const { return mState; }

private:
    lua_State* mState;
};
