#pragma once
// Anchors one script value in the registry of a state, keyed by the
// wrapper's own address, so the collector keeps the value exactly as long as
// the wrapper lives. The address is the identity: wrappers are never copied
// or moved.
//
// A wrapper belongs to the state's main thread, whichever thread made it:
// coroutine threads may be collected while engine code still holds the
// wrapper. It may also outlive the state: once lua_close has run, GetState
// answers null, the wrapper's operations do nothing and deleting it touches
// nothing. The registry is read and written raw, so metamethods a script
// sets on tables never take part in anchoring.

#include <memory>

struct lua_State;
class TLuaStateLife;

class TLuaObjectWrapper {
public:
    // Pops the value on the top of `state`'s stack (any thread of the state)
    // and anchors it.
    explicit TLuaObjectWrapper(lua_State* state);
    // Clears the registry entry; the value may then be collected.
    virtual ~TLuaObjectWrapper();
    TLuaObjectWrapper(const TLuaObjectWrapper&) = delete;
    TLuaObjectWrapper& operator=(const TLuaObjectWrapper&) = delete;

    // Pushes the anchored value onto the main thread, or onto `thread`, a
    // live thread of the same state. The state must be open.
    void Push() const;
    void Push(lua_State* thread) const;
    // The main thread of the state while it is open, else null.
    lua_State* GetState() const;

private:
    std::shared_ptr<TLuaStateLife> mLife;
};
