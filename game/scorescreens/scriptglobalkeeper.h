#pragma once
// Keeps the value a script global had before a window lent its own function
// under that name, and puts it back when the window goes. Globals such as
// "GetState" belong to the engine first; a screen that borrows one must not
// leave scripts without it afterwards.

struct lua_State;

class TScriptGlobalKeeper {
public:
    // Takes the present value of `name` in the window script (nothing
    // without one). `name` must outlive the keeper.
    explicit TScriptGlobalKeeper(const char* name);
    // Restores it, unless the window script has gone meanwhile.
    ~TScriptGlobalKeeper();
    TScriptGlobalKeeper(const TScriptGlobalKeeper&) = delete;
    TScriptGlobalKeeper& operator=(const TScriptGlobalKeeper&) = delete;

private:
    const char* mName;
    lua_State* mState = nullptr;
    int mRef = -1;
};
