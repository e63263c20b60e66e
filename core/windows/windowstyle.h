#pragma once
// Read access to a window description, the script table a window script
// builds a window from ("name", "x", "image", ...). A key the description
// lacks comes from the current default style (the script global
// "gCurrentDefaultStyle") and then from that style's chain of "parent"
// tables; the description's own "parent" is not followed. A description
// that is not a table reads its keys as script globals.
//
// Every getter leaves the script stack as it found it. Type mismatches never
// fail: values convert as the script runtime converts them. A chain of
// "parent" tables longer than kMaxStyleDepth (one that loops, say) ends
// there as if the key were absent.

#include "core/platform/tstring.h"

class TLuaFunction;
class TLuaTable;

class TWindowStyle {
public:
    static constexpr int kMaxStyleDepth = 64;

    // `description` is not owned and outlives the style; null reads every
    // key as absent.
    explicit TWindowStyle(TLuaTable* description) : mDescription(description) {}

    // Numbers as they are, numeric strings converted, anything else 0;
    // NaN reads as the default.
    double GetNumber(const char* key, double def);
    // GetNumber truncated toward zero (saturated to the int range).
    int GetInt(const char* key, int def);
    // Strings as they are, numbers formatted, anything else "".
    TString GetString(const char* key, TString def);
    // Entries 1 to 4 of the value (a missing entry 0, a non-table four 0s).
    // `values`: the defaults on entry, the results on return.
    void GetRect(const char* key, float values[4]);
    // Booleans as they are, numbers true when not 0; strings and other types
    // are logged and read false.
    bool GetBool(const char* key, bool def);
    // A new anchor of the value (owned by the caller); null when absent.
    TLuaTable* GetTable(const char* key);
    TLuaFunction* GetFunction(const char* key);

private:
    // Pushes the key's value and answers true; false (nothing pushed) when
    // it is absent.
    bool Lookup(const char* key);

    TLuaTable* mDescription;
};
