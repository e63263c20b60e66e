// Every bound signature the window script uses, called with no arguments and
// with ill-typed ones: each parameter arrives as "", 0, false or null, and
// nothing raises.
#include "core/script/luabinding.h"
#include "core/script/messageapi.h"

#include "scripttestsupport.h"

namespace {

// Quotes the string so an empty argument shows as '' in gSeen.
std::string S(const TString& s)
{
    return std::string("'") + s.CStr() + "'";
}
// Records only whether a table pointer arrived, not its contents.
std::string T(TLuaTable* t)
{
    return t ? "table" : "null";
}
std::string B(bool b)
{
    return b ? "true" : "false";
}

// Each bound function writes what it received here; every call resets it to unset first, so an
// unchanged value would mean the function never ran.
std::string gSeen;

TString FreeStringStringString(TString a, TString b)
{
    gSeen = S(a) + S(b);
    return "r";
}
bool FreeBoolString(TString a)
{
    gSeen = S(a);
    return true;
}
TMessage* FreeMessageIntString(int a, TString b)
{
    gSeen = std::to_string(a) + S(b);
    // The new message goes back to Lua, where the cases expect it as userdata.
    return new TMessage(a, b, nullptr);
}
void FreeVoidMessage(TMessage* m)
{
    gSeen = m ? "message" : "null";
}
void FreeVoidString(TString a)
{
    gSeen = S(a);
}

// Member functions bound through one instance, one per signature shape, each recording its
// arguments in gSeen.
class TWindowApi {
public:
    void TableString(TLuaTable* t, TString a) { gSeen = T(t) + S(a); }
    TString StringString(TString a)
    {
        gSeen = S(a);
        return a;
    }
    void StringString2(TString a, TString b) { gSeen = S(a) + S(b); }
    TString String3(TString a, TString b, TString c)
    {
        gSeen = S(a) + S(b) + S(c);
        return "r";
    }
    void StringStringFloat(TString a, TString b, float f) { gSeen = S(a) + S(b) + std::to_string(f); }
    void StringIntInt(TString a, int b, int c) { gSeen = S(a) + std::to_string(b) + std::to_string(c); }
    void String(TString a) { gSeen = S(a); }
    void TableTable(TLuaTable* a, TLuaTable* b) { gSeen = T(a) + T(b); }
    unsigned Unsigned()
    {
        gSeen = "-";
        // A non-zero unsigned result shows up in Lua as a number.
        return 7;
    }
    void Int(int a) { gSeen = std::to_string(a); }
    bool StringBool(TString a, bool b)
    {
        gSeen = S(a) + B(b);
        return b;
    }
    bool BoolString(TString a)
    {
        gSeen = S(a);
        return false;
    }
    void StringBoolVoid(TString a, bool b) { gSeen = S(a) + B(b); }
    void None() { gSeen = "-"; }
    int IntNone()
    {
        gSeen = "-";
        return -3;
    }
    TMessage* MessageNone()
    {
        gSeen = "-";
        // A null message pointer reaches Lua as nil, as the cases expect.
        return nullptr;
    }
    TString Six(TString a, TString b, TString c, TString d, TString e, TString f)
    {
        gSeen = S(a) + S(b) + S(c) + S(d) + S(e) + S(f);
        return "r";
    }
    bool StringBoolBool(TString a, bool b, bool c)
    {
        gSeen = S(a) + B(b) + B(c);
        return true;
    }
    // A const member binds like the others; writing gSeen is allowed because it is a global, not a
    // member.
    bool BoolNone() const
    {
        gSeen = "-";
        return true;
    }
    // Gets the Lua state itself, so it records the raw argument count: 0 without arguments and 6
    // in the ill-typed call.
    int Raw(lua_State* L)
    {
        gSeen = std::to_string(lua_gettop(L));
        return 0;
    }
};

// Free functions exposed as Lua globals under these names.
const TLuaFunctionEntry kFree[] = {
    {"FreeStringStringString", PushBound<FreeStringStringString>},
    {"FreeBoolString", PushBound<FreeBoolString>},
    {"FreeMessageIntString", PushBound<FreeMessageIntString>},
    {"FreeVoidMessage", PushBound<FreeVoidMessage>},
    {"FreeVoidString", PushBound<FreeVoidString>},
};

// Each entry is bound against the instance passed to RegisterLuaMembers; Raw uses the raw form
// that hands over the Lua state.
const TLuaMemberEntry<TWindowApi> kMembers[] = {
    {"TableString", PushBoundMember<&TWindowApi::TableString>},
    {"StringString", PushBoundMember<&TWindowApi::StringString>},
    {"StringString2", PushBoundMember<&TWindowApi::StringString2>},
    {"String3", PushBoundMember<&TWindowApi::String3>},
    {"StringStringFloat", PushBoundMember<&TWindowApi::StringStringFloat>},
    {"StringIntInt", PushBoundMember<&TWindowApi::StringIntInt>},
    {"String", PushBoundMember<&TWindowApi::String>},
    {"TableTable", PushBoundMember<&TWindowApi::TableTable>},
    {"Unsigned", PushBoundMember<&TWindowApi::Unsigned>},
    {"Int", PushBoundMember<&TWindowApi::Int>},
    {"StringBool", PushBoundMember<&TWindowApi::StringBool>},
    {"BoolString", PushBoundMember<&TWindowApi::BoolString>},
    {"StringBoolVoid", PushBoundMember<&TWindowApi::StringBoolVoid>},
    {"None", PushBoundMember<&TWindowApi::None>},
    {"IntNone", PushBoundMember<&TWindowApi::IntNone>},
    {"MessageNone", PushBoundMember<&TWindowApi::MessageNone>},
    {"Six", PushBoundMember<&TWindowApi::Six>},
    {"StringBoolBool", PushBoundMember<&TWindowApi::StringBoolBool>},
    {"BoolNone", PushBoundMember<&TWindowApi::BoolNone>},
    {"Raw", PushBoundRawMember<TWindowApi, &TWindowApi::Raw>},
};

class Signatures : public TScriptTest {
protected:
    void SetUp() override
    {
        TScriptTest::SetUp();
        // Lets returned TMessage pointers be pushed to Lua as userdata.
        InstallMessageMetatable(L);
        RegisterLuaFunctions(L, kFree);
        // mApi is a fixture member, so it outlives the script state that calls into it, which
        // TearDown destroys first.
        RegisterLuaMembers<TWindowApi>(L, &mApi, kMembers);
    }
    TWindowApi mApi;
};

TEST_F(Signatures, MissingAndIllTypedArgumentsConvertQuietly)
{
    struct Case {
        const char* name;
        const char* none;     // seen when called without arguments
        const char* illTyped; // seen when called with (print, {}, print, {}, print, {})
        const char* results;  // type names of the results of the no-argument call
    };
    // Only booleans differ between the two calls, following Lua truth: a table or function gives
    // true, while strings, numbers and messages fall back to '', 0 and null, and a table parameter
    // gets a table either way. The float shows as 0.000000 because of std::to_string.
    const Case cases[] = {
        {"FreeStringStringString", "''''", "''''", "string"},
        {"FreeBoolString", "''", "''", "boolean"},
        {"FreeMessageIntString", "0''", "0''", "userdata"},
        {"FreeVoidMessage", "null", "null", ""},
        {"FreeVoidString", "''", "''", ""},
        {"TableString", "table''", "table''", ""},
        {"StringString", "''", "''", "string"},
        {"StringString2", "''''", "''''", ""},
        {"String3", "''''''", "''''''", "string"},
        {"StringStringFloat", "''''0.000000", "''''0.000000", ""},
        {"StringIntInt", "''00", "''00", ""},
        {"String", "''", "''", ""},
        {"TableTable", "tabletable", "tabletable", ""},
        {"Unsigned", "-", "-", "number"},
        {"Int", "0", "0", ""},
        {"StringBool", "''false", "''true", "boolean"},
        {"BoolString", "''", "''", "boolean"},
        {"StringBoolVoid", "''false", "''true", ""},
        {"None", "-", "-", ""},
        {"IntNone", "-", "-", "number"},
        {"MessageNone", "-", "-", "nil"},
        {"Six", "''''''''''''", "''''''''''''", "string"},
        {"StringBoolBool", "''falsefalse", "''truetrue", "boolean"},
        {"BoolNone", "-", "-", "boolean"},
        {"Raw", "0", "6", ""},
    };
    for (const Case& c : cases) {
        gSeen = "unset";
        // collect reads the vararg table arg, whose n field counts nil results too, so a function
        // returning nil still yields "nil" in types.
        std::string call = std::string("local function collect(...) local t = {} "
                                       "for i = 1, arg.n do t[i] = type(arg[i]) end "
                                       "return table.concat(t, ',') end types = collect(") +
                           c.name + "())";
        Run(call.c_str());
        EXPECT_EQ(gSeen, c.none) << c.name;
        EXPECT_EQ(GlobalString("types"), c.results) << c.name;
        gSeen = "unset";
        // Six arguments alternating function and table, so every parameter gets a wrong type and
        // any extra arguments are left over.
        Run((std::string(c.name) + "(print, {}, print, {}, print, {})").c_str());
        EXPECT_EQ(gSeen, c.illTyped) << c.name;
        // Neither call leaves anything on the Lua stack.
        EXPECT_EQ(lua_gettop(L), 0) << c.name;
    }
    // The conversions are quiet: nothing at all reached the log.
    EXPECT_TRUE(LogMessages().empty());
}

} // namespace
