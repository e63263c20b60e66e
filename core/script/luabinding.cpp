#include "core/script/luabinding.h"

#include "core/platform/log.h"
#include "core/script/luastatelife.h"
#include "core/script/messageapi.h"
#include "core/script/script.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

// Its address is the registry key of the state's bound objects: a table from
// each object (light userdata) to the set of its callables (a table with
// weak keys, so that a closure the script dropped is still collected).
char kBoundObjectsKey = 0;

// Its address is the registry key of the TScript that owns the state.
char kOwnerKey = 0;

// The states that hold closures of each object, so that an object's
// destructor need not know them. Scripts run on the main thread, but the
// index is cheap to guard.
struct TBoundIndex {
    std::mutex mutex;
    std::unordered_map<const void*, std::vector<std::shared_ptr<TLuaStateLife>>> states;
};

// Never destroyed: objects with static storage may revoke at exit.
TBoundIndex& BoundIndex()
{
    static TBoundIndex* index = new TBoundIndex;
    return *index;
}

// Pushes the state's table of bound objects, or nil when it has none and
// `create` is false.
void PushBoundObjects(lua_State* L, bool create)
{
    lua_pushlightuserdata(L, &kBoundObjectsKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1) || !create)
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushlightuserdata(L, &kBoundObjectsKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Clears the object's address in every callable of the set on the top.
// Allocates nothing, so no collection (and no finalizer) runs meanwhile.
void ClearCallables(lua_State* L)
{
    if (!lua_istable(L, -1))
        return;
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        lua_pop(L, 1);
        if (lua_type(L, -1) == LUA_TUSERDATA)
            std::memset(lua_touserdata(L, -1), 0, sizeof(void*));
    }
}

} // namespace

TString LuaToString(lua_State* L, int index)
{
    // lua_tostring answers wide strings too; the engine's text is 8-bit.
    int type = lua_type(L, index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        return TString("");
    const char* text = lua_tostring(L, index);
    return TString(text ? text : "");
}

void PushLuaString(lua_State* L, const TString& text)
{
    lua_pushstring(L, text.CStr());
}

TLuaTable* ToLuaTable(lua_State* L, int index)
{
    lua_pushvalue(L, index);
    auto* table = new TLuaTable(L);
    if (!DeferDeleteWrapper(table)) {
        LogMessage("ERROR: ToLuaTable: no script owns this state; the table argument is dropped");
        delete table;
        return nullptr;
    }
    return table;
}

TMessage* ToLuaMessage(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index))
        return nullptr;
    lua_pushstring(L, kMessageMetatableKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    bool isMessage = lua_istable(L, -1) && lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
    return isMessage ? static_cast<TMessage*>(lua_touserdata(L, index)) : nullptr;
}

void PushLuaMessage(lua_State* L, TMessage* message)
{
    if (!message) {
        lua_pushnil(L);
        return;
    }
    lua_pushboxedpointer(L, message);
    lua_pushstring(L, kMessageMetatableKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        lua_setmetatable(L, -2);
    else
        lua_pop(L, 1); // no metatable installed: the message is never collected
}

bool DeferDeleteWrapper(TLuaObjectWrapper* wrapper)
{
    lua_State* L = wrapper->GetState();
    if (!L)
        return false;
    lua_pushlightuserdata(L, &kOwnerKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* script = lua_islightuserdata(L, -1) ? static_cast<TScript*>(lua_touserdata(L, -1)) : nullptr;
    lua_pop(L, 1);
    if (!script)
        return false;
    script->DeferDelete(wrapper);
    return true;
}

void SetLuaStateOwner(lua_State* L, TScript* script)
{
    lua_pushlightuserdata(L, &kOwnerKey);
    lua_pushlightuserdata(L, script);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

void LockLuaMetatable(lua_State* L, int index)
{
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(L) + index + 1;
    lua_pushstring(L, "__metatable");
    lua_pushboolean(L, 0);
    lua_rawset(L, index);
}

void SetLuaGlobal(lua_State* L, const char* name)
{
    lua_pushstring(L, name);
    if (lua_isnil(L, -2)) {
        // Storing nil under an absent key could allocate, and so raise, for
        // nothing.
        lua_pushvalue(L, -1);
        lua_rawget(L, LUA_GLOBALSINDEX);
        const bool absent = lua_isnil(L, -1);
        lua_pop(L, 1);
        if (absent) {
            lua_pop(L, 2);
            return;
        }
    }
    lua_insert(L, -2);
    lua_rawset(L, LUA_GLOBALSINDEX);
}

void RegisterLuaFunctions(lua_State* L, std::span<const TLuaFunctionEntry> entries)
{
    for (const TLuaFunctionEntry& entry : entries) {
        entry.push(L);
        SetLuaGlobal(L, entry.name);
    }
}

void RevokeLuaMembers(const void* object)
{
    std::vector<std::shared_ptr<TLuaStateLife>> lives;
    {
        TBoundIndex& index = BoundIndex();
        std::lock_guard<std::mutex> lock(index.mutex);
        auto found = index.states.find(object);
        if (found == index.states.end())
            return;
        lives = std::move(found->second);
        index.states.erase(found);
    }
    for (const std::shared_ptr<TLuaStateLife>& life : lives) {
        lua_State* L = life->GetMainThread();
        if (!L || !lua_checkstack(L, 4))
            continue;
        const int top = lua_gettop(L);
        PushBoundObjects(L, false);
        if (lua_istable(L, -1)) {
            lua_pushlightuserdata(L, const_cast<void*>(object));
            lua_rawget(L, -2);
            ClearCallables(L);
            lua_pop(L, 1);
            lua_pushlightuserdata(L, const_cast<void*>(object));
            lua_pushnil(L);
            lua_rawset(L, -3);
        }
        lua_settop(L, top);
    }
}

void RevokeAllLuaMembers(lua_State* L)
{
    const int top = lua_gettop(L);
    PushBoundObjects(L, false);
    std::vector<const void*> objects;
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            ClearCallables(L);
            lua_pop(L, 1);
            objects.push_back(lua_touserdata(L, -1));
        }
        lua_pushlightuserdata(L, &kBoundObjectsKey);
        lua_pushnil(L);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_settop(L, top);
    if (objects.empty())
        return;
    const std::shared_ptr<TLuaStateLife> life = TLuaStateLife::Of(L);
    TBoundIndex& index = BoundIndex();
    std::lock_guard<std::mutex> lock(index.mutex);
    for (const void* object : objects) {
        auto found = index.states.find(object);
        if (found == index.states.end())
            continue;
        std::erase(found->second, life);
        if (found->second.empty())
            index.states.erase(found);
    }
}

namespace luabinding {

void EnterMemberCallable(lua_State* L, const void* object)
{
    const int callable = lua_gettop(L);
    PushBoundObjects(L, true);
    lua_pushlightuserdata(L, const_cast<void*>(object));
    lua_rawget(L, -2);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_newtable(L);
        lua_pushstring(L, "__mode");
        lua_pushstring(L, "k");
        lua_rawset(L, -3);
        lua_setmetatable(L, -2);
        lua_pushlightuserdata(L, const_cast<void*>(object));
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_pushvalue(L, callable);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    lua_settop(L, callable);

    std::shared_ptr<TLuaStateLife> life = TLuaStateLife::Of(L);
    TBoundIndex& index = BoundIndex();
    std::lock_guard<std::mutex> lock(index.mutex);
    std::vector<std::shared_ptr<TLuaStateLife>>& lives = index.states[object];
    // States closed since are let go of here: an object that outlived them
    // may never revoke.
    std::erase_if(lives, [](const std::shared_ptr<TLuaStateLife>& l) { return !l->IsOpen(); });
    if (std::find(lives.begin(), lives.end(), life) == lives.end())
        lives.push_back(std::move(life));
}

int RefuseRevoked(lua_State*)
{
    LogMessage("ERROR: a script called an engine function whose object is gone; nothing done");
    return 0;
}

int RefuseClosing(lua_State*)
{
    LogMessage("ERROR: a script called an engine function that makes objects while its state closes; "
               "nothing done");
    return 0;
}

void RaiseForeignException(lua_State* L, const char* what)
{
    luaL_error(L, "engine exception: %s", what);
    std::terminate(); // luaL_error does not return
}

} // namespace luabinding
