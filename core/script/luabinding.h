#pragma once
// The binding toolkit: how engine functions become script functions and how
// values cross between the two sides.
//
// A bound function is a C closure with one upvalue, a userdata holding the
// callable: a free function's address, or an object's address followed by a
// member-function pointer (which carries any this-adjustment itself). The
// closure body converts the arguments by the parameter types, calls, and
// pushes the result:
//   TString     LuaToString ("" for anything but a string or number)
//   int         lua_tonumber truncated toward zero, saturated at the range
//   float       lua_tonumber narrowed
//   bool        lua_toboolean
//   TLuaTable*  ToLuaTable (a wrapper owned by the running script)
//   TMessage*   ToLuaMessage (null for anything but a message)
//   std::unique_ptr<TLuaFunction>
//               a new anchor of a function argument that the callee owns and
//               may keep past the call (null for anything but a function)
// A missing or ill-typed argument never raises; extra ones are ignored.
// Results: void none; TString, bool, int, unsigned (0 to 4294967295) and
// TMessage* (PushLuaMessage) one each. A member of the form
// int (C::*)(lua_State*) is called directly and pushes its own results; it
// may also answer `return lua_yield(L, n)` to suspend the coroutine that
// called it, whose next resume then hands its values to the script as the
// call's results.
//
// Every closure body runs its call guarded: a C++ exception thrown below it
// becomes a script error at the boundary and never unwinds through scripts.
//
// A bound member reaches its object by address, and a script can still run
// while that object is being destroyed: a finalizer (a userdata's "__gc")
// runs when its state closes, and the state is usually closed by the very
// object whose functions it holds, part way through its destructor. So
// every member closure is entered under its object, and once the object is
// revoked the closure refuses: it logs, does nothing and answers no
// results. Two things revoke, and every owner relies on both:
//   - a state about to close revokes everything bound in it (TScript does
//     this before lua_close);
//   - an object that binds its members into a state it may not outlive
//     calls RevokeLuaMembers(this) first thing in its destructor, before
//     anything its members use is gone.
// A free function belongs to no object and stays callable, except one whose
// result is a new engine object (a message): once lua_close has started,
// the userdata that would own it is never finalized, so it refuses too.

#include "core/platform/tstring.h"
#include "core/script/luafunction.h"
#include "core/script/luatable.h"
#include "core/script/message.h"

#include "auxlib.h"
#include "lua.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <span>
#include <tuple>
#include <type_traits>
#include <utility>

class TLuaObjectWrapper;
class TScript;

// The text of the value at `index`; a number is converted in place. "" for
// every other value, wide strings included.
TString LuaToString(lua_State* L, int index);
// Pushes the text as a script string ("" for an empty TString).
void PushLuaString(lua_State* L, const TString& text);
// Anchors a copy of the value at `index` (any type) in a new table wrapper
// owned by the script that owns the state (SetLuaStateOwner); valid until
// that script next runs. L may be a coroutine thread: the wrapper belongs to
// the main thread, which outlives it. Null (logged) in a state without a
// script to own it.
TLuaTable* ToLuaTable(lua_State* L, int index);
// The boxed message at `index` when the value is a full userdata whose
// metatable is the registry's "qzMessageMetatable"; null for anything else.
// The message stays owned by its userdata.
TMessage* ToLuaMessage(lua_State* L, int index);
// Boxes `message` in a new userdata with the message metatable and leaves it
// on the top; the userdata owns the message from then on. Null pushes nil.
void PushLuaMessage(lua_State* L, TMessage* message);
// Hands `wrapper` to the TScript that owns its state, which deletes it
// before its next run. False (nothing taken) when the state has no owner or
// is closed. Stack height unchanged.
bool DeferDeleteWrapper(TLuaObjectWrapper* wrapper);
// Records `script` as the owner of L's state, where no script can reach
// it: the state's _SCRIPT global names the owner to scripts, which may
// overwrite it, so the engine never reads it back.
void SetLuaStateOwner(lua_State* L, TScript* script);

namespace luabinding {

template <class T> struct TArg;

template <> struct TArg<TString> {
    static TString Get(lua_State* L, int i) { return LuaToString(L, i); }
};
template <> struct TArg<int> {
    static int Get(lua_State* L, int i) { return luaL_numbertoint(lua_tonumber(L, i)); }
};
template <> struct TArg<float> {
    static float Get(lua_State* L, int i) { return static_cast<float>(lua_tonumber(L, i)); }
};
template <> struct TArg<bool> {
    static bool Get(lua_State* L, int i) { return lua_toboolean(L, i) != 0; }
};
template <> struct TArg<TLuaTable*> {
    static TLuaTable* Get(lua_State* L, int i) { return ToLuaTable(L, i); }
};
template <> struct TArg<TMessage*> {
    static TMessage* Get(lua_State* L, int i) { return ToLuaMessage(L, i); }
};
template <> struct TArg<std::unique_ptr<TLuaFunction>> {
    static std::unique_ptr<TLuaFunction> Get(lua_State* L, int i)
    {
        if (!lua_isfunction(L, i))
            return nullptr;
        lua_pushvalue(L, i);
        return std::make_unique<TLuaFunction>(L);
    }
};

inline int PushResult(lua_State* L, const TString& value)
{
    PushLuaString(L, value);
    return 1;
}
inline int PushResult(lua_State* L, bool value)
{
    lua_pushboolean(L, value);
    return 1;
}
inline int PushResult(lua_State* L, int value)
{
    lua_pushnumber(L, value);
    return 1;
}
inline int PushResult(lua_State* L, unsigned value)
{
    lua_pushnumber(L, value);
    return 1;
}
inline int PushResult(lua_State* L, TMessage* value)
{
    PushLuaMessage(L, value);
    return 1;
}

// Raises a script error for an exception caught at the boundary.
[[noreturn]] void RaiseForeignException(lua_State* L, const char* what);

// Runs `body` (answering the result count); an exception of the standard
// library is turned into a script error once its handler has finished.
template <class F> int Guarded(lua_State* L, F&& body)
{
    char what[256];
    try {
        return body();
    } catch (const std::exception& e) {
        std::snprintf(what, sizeof what, "%s", e.what());
    }
    RaiseForeignException(L, what);
}

// Converts the arguments (left to right), calls, pushes the result.
template <class R, class... A, class Call, std::size_t... I>
int Invoke(lua_State* L, Call&& call, std::index_sequence<I...>)
{
    std::tuple<std::decay_t<A>...> args{TArg<std::decay_t<A>>::Get(L, int(I) + 1)...};
    // Moved in: an owned argument passes to the callee.
    if constexpr (std::is_void_v<R>) {
        std::apply(call, std::move(args));
        return 0;
    } else {
        return PushResult(L, std::apply(call, std::move(args)));
    }
}

template <class T> T ReadUpvalue(lua_State* L)
{
    T value;
    std::memcpy(static_cast<void*>(&value), lua_touserdata(L, lua_upvalueindex(1)), sizeof value);
    return value;
}

template <class Fn> struct TMemberCall;

template <class C, class R, class... A> struct TMemberCall<R (C::*)(A...)> {
    using Object = C;
    static int Body(lua_State* L);
};
template <class C, class R, class... A> struct TMemberCall<R (C::*)(A...) const> {
    using Object = C;
    static int Body(lua_State* L);
};

template <class Fn> struct TMemberUpvalue {
    typename TMemberCall<Fn>::Object* object;
    Fn function;
};

// Answers for a member closure whose object was revoked (see above).
int RefuseRevoked(lua_State* L);

template <class C, class R, class... A> int TMemberCall<R (C::*)(A...)>::Body(lua_State* L)
{
    auto up = ReadUpvalue<TMemberUpvalue<R (C::*)(A...)>>(L);
    if (!up.object)
        return RefuseRevoked(L);
    return Guarded(L, [&] {
        return Invoke<R, A...>(
            L, [&](auto&&... a) -> R { return (up.object->*up.function)(std::forward<decltype(a)>(a)...); },
            std::index_sequence_for<A...>{});
    });
}

template <class C, class R, class... A> int TMemberCall<R (C::*)(A...) const>::Body(lua_State* L)
{
    auto up = ReadUpvalue<TMemberUpvalue<R (C::*)(A...) const>>(L);
    if (!up.object)
        return RefuseRevoked(L);
    return Guarded(L, [&] {
        return Invoke<R, A...>(
            L, [&](auto&&... a) -> R { return (up.object->*up.function)(std::forward<decltype(a)>(a)...); },
            std::index_sequence_for<A...>{});
    });
}

// Results that hand the script a new engine object of its own.
template <class R> inline constexpr bool kMakesEngineObject = std::is_same_v<R, TMessage*>;

// Answers for a function that makes engine objects, called while its state
// closes (see above).
int RefuseClosing(lua_State* L);

template <class R, class... A> int FreeBody(lua_State* L)
{
    if constexpr (kMakesEngineObject<R>) {
        if (lua_isclosing(L))
            return RefuseClosing(L);
    }
    auto function = ReadUpvalue<R (*)(A...)>(L);
    return Guarded(L, [&] {
        return Invoke<R, A...>(
            L, [&](auto&&... a) -> R { return function(std::forward<decltype(a)>(a)...); },
            std::index_sequence_for<A...>{});
    });
}

template <class C> int RawMemberBody(lua_State* L)
{
    auto up = ReadUpvalue<TMemberUpvalue<int (C::*)(lua_State*)>>(L);
    if (!up.object)
        return RefuseRevoked(L);
    return Guarded(L, [&] { return (up.object->*up.function)(L); });
}

template <class T> void PushClosure(lua_State* L, lua_CFunction body, const T& callable)
{
    std::memcpy(lua_newuserdata(L, sizeof callable), static_cast<const void*>(&callable), sizeof callable);
    lua_pushcclosure(L, body, 1);
}

// Enters the callable on the top (a member's, its object's address first)
// under `object`, so that revoking the object clears it. Stack unchanged.
void EnterMemberCallable(lua_State* L, const void* object);

template <class Fn>
void PushMemberClosure(lua_State* L, lua_CFunction body, const TMemberUpvalue<Fn>& callable)
{
    static_assert(offsetof(TMemberUpvalue<Fn>, object) == 0, "revoking clears the object's address first");
    std::memcpy(lua_newuserdata(L, sizeof callable), static_cast<const void*>(&callable), sizeof callable);
    EnterMemberCallable(L, callable.object);
    lua_pushcclosure(L, body, 1);
}

} // namespace luabinding

// Pushes a bound closure for a free function.
template <class R, class... A> void PushLuaFunction(lua_State* L, R (*function)(A...))
{
    luabinding::PushClosure(L, &luabinding::FreeBody<R, A...>, function);
}

// Pushes a bound closure for a member function on `object`, which must
// outlive every script that can call it.
template <class Fn>
void PushLuaMember(lua_State* L, typename luabinding::TMemberCall<Fn>::Object* object, Fn function)
{
    luabinding::PushMemberClosure(L, &luabinding::TMemberCall<Fn>::Body,
                                  luabinding::TMemberUpvalue<Fn>{object, function});
}

// Pushes a closure for a member that reads the stack itself.
template <class C> void PushLuaRawMember(lua_State* L, C* object, int (C::*function)(lua_State*))
{
    luabinding::PushMemberClosure(L, &luabinding::RawMemberBody<C>,
                                  luabinding::TMemberUpvalue<int (C::*)(lua_State*)>{object, function});
}

// Every member closure bound to `object`, in every state still open, refuses
// from now on (see the top of this file). The first call in the destructor
// of an object that bound its members; nothing for an object never bound.
void RevokeLuaMembers(const void* object);
// Every member closure bound in L's state refuses from now on: a state about
// to close runs its finalizers while its owner is being destroyed.
void RevokeAllLuaMembers(lua_State* L);

// Keeps the metatable at `index` out of scripts' reach: getmetatable answers
// false for every value that carries it, and setmetatable cannot replace it.
// Every metatable the engine gives values of its own (messages, anything
// with a finalizer) is locked, so no script calls its methods by hand.
void LockLuaMetatable(lua_State* L, int index);

// Sets the global `name` to the value on the top (popped); a second
// registration under a name replaces the first, and nil takes it back
// (nothing to do when it is gone already). Raw: the functions the engine
// registers and lends, and its bookkeeping, are its own entries in the
// globals, which handlers a script gave them (read-only or strict globals,
// the metatable every table shares) have no say in, and could otherwise
// raise or yield here, outside any protected call.
void SetLuaGlobal(lua_State* L, const char* name);

// Name -> function tables. An entry's push makes the closure; the register
// functions set each as a global.
struct TLuaFunctionEntry {
    const char* name;
    void (*push)(lua_State* L);
};

template <class C> struct TLuaMemberEntry {
    const char* name;
    void (*push)(lua_State* L, C* object);
};

// Entry pushers: a free function bound through its signature, a Lua C
// function (guarded like the others), a member of the table's object.
template <auto Function> void PushBound(lua_State* L)
{
    PushLuaFunction(L, Function);
}
template <lua_CFunction Function> void PushCFunction(lua_State* L)
{
    lua_pushcfunction(L, [](lua_State* S) { return luabinding::Guarded(S, [S] { return Function(S); }); });
}
template <auto Member>
void PushBoundMember(lua_State* L, typename luabinding::TMemberCall<decltype(Member)>::Object* object)
{
    PushLuaMember(L, object, Member);
}
template <class C, int (C::*Member)(lua_State*)> void PushBoundRawMember(lua_State* L, C* object)
{
    PushLuaRawMember(L, object, Member);
}

void RegisterLuaFunctions(lua_State* L, std::span<const TLuaFunctionEntry> entries);

template <class C>
void RegisterLuaMembers(lua_State* L, C* object, std::span<const TLuaMemberEntry<C>> entries)
{
    for (const TLuaMemberEntry<C>& entry : entries) {
        entry.push(L, object);
        SetLuaGlobal(L, entry.name);
    }
}
