#pragma once
// A script table held by engine code, with typed getters. Every getter works
// on the state's main thread and leaves its stack height as it found it;
// reads follow "__index" (protected: an error there is logged and reads as
// an absent field). Once the state is closed every field is absent.

#include "core/platform/tstring.h"
#include "core/script/luaobjectwrapper.h"

class TLuaTable : public TLuaObjectWrapper {
public:
    // Pops the value on the top of the stack (normally a table) and anchors it.
    explicit TLuaTable(lua_State* state) : TLuaObjectWrapper(state) {}

    // Pushes t[key] / t[n] onto the main thread and answers true when it is
    // not nil; a nil is popped again and the answer is false. A value that
    // is not a table answers false without raising.
    bool PushField(const char* key);
    bool PushIndex(double n);

    // The field's text (a number gives its text, any other present value
    // ""), or `def` when the field is absent.
    TString GetString(const char* key, TString def);
    TString GetStringAt(double n, TString def);
    // The field's number (0 when not convertible), or `def` when absent.
    double GetNumber(const char* key, double def);
    double GetNumberAt(double n, double def);
    // A new table wrapper for t[n] when that is a table (the caller owns
    // it), else null.
    TLuaTable* GetTableAt(double n);
    // Entries 1 to 4 of the table t[n], each with its default; all four
    // defaults when t[n] is not a table. `values` holds four floats: the
    // defaults on entry, the results on return.
    void GetFloat4At(double n, float values[4]);

private:
    bool PushLookup();
};
