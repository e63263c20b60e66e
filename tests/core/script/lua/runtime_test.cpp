// The runtime below the language: memory and its hooks, per-type
// metatables through the embedding interface, wide-string interning,
// coroutines driven from C, and the number and chunk-name helpers.
#include "tests/core/script/lua/scriptharness.h"

#include "core/script/lua/src/gc.h"
#include "core/script/lua/src/object.h"
#include "core/script/lua/src/state.h"
#include "core/script/lua/src/table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using luatest::LoadBuffer;
using luatest::Render;
using luatest::TScriptState;

// Swaps the process-wide allocator for a test and restores it.
class TScopedAllocator {
public:
    TScopedAllocator(lua::lua_Alloc f, void* ud) : mOld(lua::luaE_allocf), mOldUd(lua::luaE_allocud)
    {
        lua::luaE_allocf = f;
        lua::luaE_allocud = ud;
    }
    ~TScopedAllocator()
    {
        lua::luaE_allocf = mOld;
        lua::luaE_allocud = mOldUd;
    }

private:
    lua::lua_Alloc mOld;
    void* mOldUd;
};

// Fails every allocation after `budget` successful ones.
struct TFailingBudget {
    long budget = 0;
    bool sawInBuffer = false;
};

void* FailingAlloc(void* ud, void* block, size_t oldsize, size_t newsize, int reserved, int inbuffer)
{
    auto* b = static_cast<TFailingBudget*>(ud);
    EXPECT_EQ(reserved, 0);
    if (inbuffer)
        b->sawInBuffer = true;
    if (newsize == 0)
        return lua::luaM_defaultrealloc(nullptr, block, oldsize, 0, 0, 0);
    if (newsize > oldsize && b->budget-- <= 0)
        return nullptr;
    return lua::luaM_defaultrealloc(nullptr, block, oldsize, newsize, 0, 0);
}

TEST(LuaRuntime, EveryFailedAllocationIsAMemoryErrorWithoutLeaks)
{
    // With a budget that grows one allocation at a time, opening either
    // fails cleanly or the script either runs or stops with status 4.
    const char* script =
        "local function mk(...) local n = arg.n return function() n = n + 1 return n end end "
        "local t = {} for i = 1, 40 do t[i] = {i, mk(i, i), L\"w\" .. i} end "
        "local s = '' for i = 1, 20 do s = s .. i end t[1][2]() "
        "return tostring(s)";
    bool completed = false;
    for (long budget = 0; budget < 5000 && !completed; budget++) {
        TFailingBudget b{budget};
        TScopedAllocator scoped(FailingAlloc, &b);
        lua_State* L = lua_open();
        if (L == nullptr)
            continue;
        int status = LoadBuffer(L, script, "=mem");
        if (status == 0)
            status = lua_pcall(L, 0, 1, 0);
        if (status == 0) {
            // The script calls a missing global: any run that gets that far
            // reports the call error instead.
            completed = true;
        } else if (status == LUA_ERRMEM) {
            EXPECT_STREQ(lua_tostring(L, -1), "not enough memory");
        } else {
            EXPECT_EQ(status, LUA_ERRRUN) << budget;
            EXPECT_STREQ(lua_tostring(L, -1), "mem:1: attempt to call global `tostring' (a nil value)");
            completed = true;
        }
        lua_close(L);
    }
    EXPECT_TRUE(completed);
}

TEST(LuaRuntime, ConcatenationGrowsTheBufferWithTheInBufferFlag)
{
    TFailingBudget b{1 << 30};
    TScopedAllocator scoped(FailingAlloc, &b);
    lua_State* L = lua_open();
    ASSERT_NE(L, nullptr);
    EXPECT_FALSE(b.sawInBuffer);
    ASSERT_EQ(LoadBuffer(L, "local s = 'x' for i = 1, 8 do s = s .. s end return s", "=buf"), 0);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
    EXPECT_EQ(lua_strlen(L, -1), 256u);
    EXPECT_TRUE(b.sawInBuffer);
    EXPECT_EQ(L->inbuffer, 0);
    lua_close(L);
}

TEST(LuaRuntime, UserdataSizesAreEven)
{
    TScriptState s;
    for (size_t size : {0u, 1u, 3u, 4u, 7u}) {
        lua_newuserdata(s.L(), size);
        const lua::Udata* u = lua::uvalue(s.L()->top - 1);
        EXPECT_EQ(u->len, size + (size & 1)) << size;
        lua_pop(s.L(), 1);
    }
}

TEST(LuaRuntime, BoxedPointersAnswerTheStoredPointer)
{
    TScriptState s;
    lua_State* L = s.L();
    int target = 0;
    void* block = lua_newuserdata(L, sizeof(void*));
    void* p = &target;
    std::memcpy(block, &p, sizeof(p));
    EXPECT_EQ(lua_touserdata(L, -1), block);
    lua::uvalue(L->top - 1)->len = 1; // the mark of a boxed pointer
    EXPECT_EQ(lua_touserdata(L, -1), &target);
    lua_pop(L, 1);
    lua_setgcthreshold(L, 0); // frees it with its real size
}

TEST(LuaRuntime, PushesGrowTheStackAndRegistryEntriesReadByIndex)
{
    TScriptState s;
    lua_State* L = s.L();
    EXPECT_TRUE(lua_checkstack(L, 2000));
    EXPECT_FALSE(lua_checkstack(L, 2049));
    for (int i = 0; i < 5000; i++)
        lua_pushnumber(L, i);
    EXPECT_EQ(lua_gettop(L), 5000);
    EXPECT_EQ(lua_tonumber(L, 4321 + 1), 4321);
    lua_settop(L, 0);
    lua_pushstring(L, "entry");
    lua_rawseti(L, LUA_REGISTRYINDEX, 3);
    EXPECT_STREQ(lua_tostring(L, -40003), "entry");
    EXPECT_EQ(lua_type(L, -40004), LUA_TNIL);
    const unsigned short w[] = {'1'};
    lua_pushlwstring(L, w, 1);
    EXPECT_TRUE(lua_isstring(L, -1));
    EXPECT_EQ(lua_tostring(L, -1), nullptr);
    EXPECT_EQ(lua_strlen(L, -1), 1u);
}

TEST(LuaRuntime, PushingWithoutEndIsAStackOverflow)
{
    TScriptState s;
    lua_State* L = s.L();
    lua_pushcfunction(L, [](lua_State* l) {
        for (;;)
            lua_pushboolean(l, 1);
        return 0;
    });
    for (int round = 0; round < 2; round++) {
        lua_pushvalue(L, 1);
        ASSERT_EQ(lua_pcall(L, 0, 0, 0), LUA_ERRRUN);
        EXPECT_STREQ(lua_tostring(L, -1), "stack overflow");
        lua_pop(L, 1);
    }
    EXPECT_EQ(s.Run("return 1 + 1"), "2");
}

TEST(LuaRuntime, EveryValueTypeHasItsOwnMetatable)
{
    TScriptState s;
    lua_State* L = s.L();
    lua_pushnil(L);
    EXPECT_EQ(lua_getmetatable(L, -1), 0);
    lua_pop(L, 1);
    std::vector<const void*> seen;
    lua_pushboolean(L, 1);
    lua_pushlightuserdata(L, &seen);
    lua_pushnumber(L, 1);
    lua_pushstring(L, "s");
    lua_newtable(L);
    lua_pushcfunction(L, [](lua_State*) { return 0; });
    lua_newuserdata(L, 1);
    lua_newthread(L);
    const unsigned short w[] = {'w'};
    lua_pushlwstring(L, w, 1);
    for (int i = 1; i <= 9; i++) {
        ASSERT_EQ(lua_getmetatable(L, i), 1) << lua_typename(L, lua_type(L, i));
        seen.push_back(lua_topointer(L, -1));
        lua_pop(L, 1);
    }
    // One table per tag; the two kinds of userdata differ.
    for (size_t i = 0; i < seen.size(); i++)
        for (size_t j = i + 1; j < seen.size(); j++)
            EXPECT_NE(seen[i], seen[j]) << i << " " << j;
    // The per-type tables all share the default metatable, which is its own.
    lua_getmetatable(L, 3);
    lua_getmetatable(L, -1);
    lua_getmetatable(L, -1);
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
}

TEST(LuaRuntime, WideStringsAreInternedAcrossRoutes)
{
    TScriptState s;
    lua_State* L = s.L();
    const unsigned short units[] = {'a', 0, 'b'};
    lua_pushlwstring(L, units, 3);
    ASSERT_EQ(LoadBuffer(L, "return L\"a\\0b\", L\"a\" .. L\"\\0b\"", "=w"), 0);
    ASSERT_EQ(lua_pcall(L, 0, 2, 0), 0);
    EXPECT_EQ(lua::tsvalue(L->top - 3), lua::tsvalue(L->top - 2));
    EXPECT_EQ(lua::tsvalue(L->top - 3), lua::tsvalue(L->top - 1));
    EXPECT_EQ(lua_strlen(L, -1), 3u);
    EXPECT_EQ(lua_towstring(L, -1)[3], 0);
    // Empty wide and narrow strings are different values.
    lua_pushlwstring(L, units, 0);
    lua_pushstring(L, "");
    EXPECT_FALSE(lua_rawequal(L, -1, -2));
    // A narrow and a wide string of the same bytes in one chain stay apart.
    lua_newtable(L);
    const unsigned short ab[] = {'a', 'b'};
    lua_pushstring(L, "ab");
    lua_pushnumber(L, 1);
    lua_rawset(L, -3);
    lua_pushlwstring(L, ab, 2);
    lua_rawget(L, -2);
    EXPECT_TRUE(lua_isnil(L, -1));
}

TEST(LuaRuntime, ThreadHooksSeeEveryThread)
{
    static int created = 0;
    static int freed = 0;
    lua::luaE_newthreadhook = [](lua_State*, lua_State*) { created++; };
    lua::luaE_freethreadhook = [](lua_State*, lua_State*) { freed++; };
    {
        TScriptState s;
        lua_newthread(s.L());
        lua_pop(s.L(), 1);
        EXPECT_EQ(created, 1);
        lua_setgcthreshold(s.L(), 0);
        EXPECT_EQ(freed, 1);
        lua_newthread(s.L());
    }
    EXPECT_EQ(created, 2);
    EXPECT_EQ(freed, 2);
    lua::luaE_newthreadhook = nullptr;
    lua::luaE_freethreadhook = nullptr;
}

TEST(LuaRuntime, ACollectedCoroutineLeavesItsSharedVariablesIntact)
{
    static int freed = 0;
    freed = 0;
    lua::luaE_freethreadhook = [](lua_State*, lua_State*) { freed++; };
    TScriptState s;
    EXPECT_EQ(s.Run("local function mk() local get local co = cocreate(function() local x = {v = 5} "
                    "get = function() return x.v end coyield() end) coresume(co) return get end "
                    "getter = mk()"),
              "");
    EXPECT_EQ(s.Run("collect() return getter()"), "5");
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(s.Run("local t = {} for i = 1, 100 do t[i] = {i} end collect() return getter()"), "5");
    lua::luaE_freethreadhook = nullptr;
}

TEST(LuaRuntime, CollectionThresholdIsTwiceTheMemoryInUse)
{
    TScriptState s;
    lua_setgcthreshold(s.L(), 0);
    int count = lua_getgccount(s.L());
    EXPECT_GT(count, 0);
    EXPECT_NEAR(lua_getgcthreshold(s.L()), 2 * count, 1);
}

TEST(LuaRuntime, FinalizersRunOnceIncludingAtClose)
{
    static int finalized = 0;
    finalized = 0;
    {
        TScriptState s;
        lua_register(s.L(), "count", [](lua_State*) {
            finalized++;
            return 0;
        });
        // One userdata is finalized by a collection and kept alive by its
        // finalizer; the other lives until the state closes.
        EXPECT_EQ(s.Run("local mt = {__gc = function(u) count() keep = u end} "
                        "newud(mt) collect() collect() live = newud(mt) return keep ~= nil"),
                  "true");
        EXPECT_EQ(finalized, 1);
    }
    EXPECT_EQ(finalized, 2);
}

// A collection falls due wherever the code that runs allocates, so an error
// raised by a finalizer belongs to nobody it interrupts: it goes to _ALERT
// (or, without one, to the standard error stream), the other finalizers of
// the cycle still run, and the interrupted code carries on, in a protected
// call or outside any, in a coroutine or while the state closes.
TEST(LuaRuntime, AFinalizersErrorIsReportedAndInterruptsNothing)
{
    static std::vector<std::string> alerts;
    alerts.clear();
    const auto alert = [](lua_State* L) {
        alerts.push_back(Render(L, -1));
        return 0;
    };
    // Every finalizer of `mt` counts itself and then fails.
    constexpr const char* kFailing = "n = 0 mt = {__gc = function() n = n + 1 error('boom') end}";
    {
        TScriptState s;
        lua_State* L = s.L();
        lua_register(L, "_ALERT", alert);
        ASSERT_EQ(s.Run(kFailing), "");
        struct Case {
            const char* name;
            const char* script;
            const char* result;
        };
        const Case cases[] = {
            {"protected call",
             "local ok, r = pcall(function() newud(mt) newud(mt) collect() return 'after' end) "
             "return ok, r, n",
             "true,after,2"},
            {"coroutine",
             "local co = cocreate(function() newud(mt) collect() coyield('on') return 'done' end) "
             "local a, b = coresume(co) local c, d = coresume(co) return a, b, c, d",
             "true,on,true,done"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            alerts.clear();
            ASSERT_EQ(s.Run("n = 0"), "");
            EXPECT_EQ(s.Run(c.script), c.result);
            EXPECT_FALSE(alerts.empty());
            for (const std::string& text : alerts)
                EXPECT_EQ(text, "boom");
        }

        // Outside any protected call (an engine's push, say) there is nobody
        // to raise to at all.
        alerts.clear();
        ASSERT_EQ(s.Run("n = 0 newud(mt) newud(mt) newud(mt)"), "");
        lua_setgcthreshold(L, 0);
        EXPECT_EQ(s.Run("return n"), "3");
        EXPECT_EQ(alerts, std::vector<std::string>(3, "boom"));

        // Without an _ALERT the report goes to the standard error stream.
        alerts.clear();
        ASSERT_EQ(s.Run("n = 0 newud(mt) _ALERT = nil"), "");
        testing::internal::CaptureStderr();
        lua_setgcthreshold(L, 0);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("boom"), std::string::npos);
        EXPECT_EQ(s.Run("return n"), "1");

        // Those still alive are finalized, and reported, as the state closes.
        lua_register(L, "_ALERT", alert);
        ASSERT_EQ(s.Run("keep1 = newud(mt) keep2 = newud(mt)"), "");
        alerts.clear();
    }
    EXPECT_EQ(alerts, std::vector<std::string>(2, "boom"));
}

// A state's reporter takes the errors of finalizers in _ALERT's place, on
// the thread the collection ran on, and may call into the state; what it
// raises is contained, and the finalizer's error then goes to the standard
// error stream. Nulled again, _ALERT takes them back.
TEST(LuaRuntime, AReporterTakesFinalizersErrorsInPlaceOfAlert)
{
    static std::vector<std::string> alerts;
    static std::vector<std::string> reports;
    alerts.clear();
    reports.clear();
    TScriptState s;
    lua_State* L = s.L();
    lua_register(L, "_ALERT", [](lua_State* S) {
        alerts.push_back(Render(S, -1));
        return 0;
    });
    ASSERT_EQ(s.Run("mt = {__gc = function() error('boom', 0) end} "
                    "function note(m) gNoted = m error('no note') end"),
              "");
    // Notes where it ran, and calls the script's `note` (protected).
    lua_setreporter(
        L,
        [](lua_State* S, void* ud) {
            static_cast<std::vector<std::string>*>(ud)->push_back(
                Render(S, -1) + (S == lua_mainthread(S) ? " on the main thread" : " on a coroutine"));
            lua_pushstring(S, "note");
            lua_rawget(S, LUA_GLOBALSINDEX);
            lua_pushvalue(S, -2);
            lua_pcall(S, 1, 0, 0);
        },
        &reports);
    EXPECT_EQ(s.Run("newud(mt) collect() return 'on', gNoted"), "on,boom");
    EXPECT_EQ(
        s.Run("local co = cocreate(function() newud(mt) collect() return 'done' end) return coresume(co)"),
        "true,done");
    EXPECT_EQ(reports, (std::vector<std::string>{"boom on the main thread", "boom on a coroutine"}));
    EXPECT_TRUE(alerts.empty());

    lua_setreporter(
        L,
        [](lua_State* S, void*) {
            lua_pushstring(S, "the reporter broke");
            lua_error(S);
        },
        nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(s.Run("newud(mt) collect() return 'on'"), "on");
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_NE(written.find("boom"), std::string::npos) << written;
    EXPECT_EQ(written.find("the reporter broke"), std::string::npos) << written;

    lua_setreporter(L, nullptr, nullptr);
    EXPECT_EQ(s.Run("newud(mt) collect() return 'on'"), "on");
    EXPECT_EQ(alerts, std::vector<std::string>{"boom"});
}

// An object a finalizer keeps is alive like any other: the next cycles
// mark it, and its metatable with it, however the collections come (asked
// for, by allocation alone, or from inside the finalizer). Run under the
// address sanitizer, a metatable freed while its userdata lives shows up
// as a use after free; without one, the checks on the metatable's field.
TEST(LuaRuntime, AnObjectKeptByItsFinalizerKeepsItsMetatable)
{
    struct Case {
        const char* name;
        const char* script;
        const char* result;
        const char* later; // gKeep's metatable's x after two more cycles
    };
    // Each script makes a userdata whose metatable only it holds, with a
    // finalizer that keeps it in gKeep.
    const Case cases[] = {
        {"collections asked for",
         "do newud({__gc = function(u) gKeep = u end, x = 'mt'}) end "
         "collect() collect() collect() local mt = getmetatable(gKeep) mt.y = 1 return mt.x, mt.y",
         "mt,1", "mt"},
        {"allocation only",
         "do newud({__gc = function(u) gKeep = u end, x = 'mt'}) end "
         "for i = 1, 20000 do local t = {i, tostring(i)} end "
         "local mt = getmetatable(gKeep) mt.y = 2 return mt.x, mt.y",
         "mt,2", "mt"},
        {"collections inside the finalizer",
         "do newud({__gc = function(u) collect() collect() gKeep = u end, x = 'mt'}) "
         "newud({__gc = function() collect() collect() end}) end "
         "collect() collect() collect() return getmetatable(gKeep).x",
         "mt", "mt"},
        {"kept once, then dropped for good",
         "gRounds = 0 do newud({__gc = function(u) gRounds = gRounds + 1 gKeep = u end, x = 'mt'}) end "
         "collect() local u = gKeep gKeep = nil u = nil collect() collect() "
         "return gRounds, gKeep == nil",
         "1,true", "nil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TScriptState s;
        EXPECT_EQ(s.Run(c.script), c.result);
        EXPECT_EQ(s.Run("collect() collect() return gKeep and getmetatable(gKeep).x"), c.later);
    }
}

TEST(LuaRuntime, MarkHookSeesTheMainThreadAndEveryTraversedThread)
{
    static std::vector<lua_State*> seen;
    seen.clear();
    TScriptState s;
    lua_State* co = lua_newthread(s.L());
    lua::G(s.L())->gcmarkhook = [](lua::GCState* st) { seen.push_back(st->thread); };
    lua_setgcthreshold(s.L(), 0);
    lua::G(s.L())->gcmarkhook = nullptr;
    EXPECT_NE(std::find(seen.begin(), seen.end(), s.L()), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), co), seen.end());
}

TEST(LuaRuntime, PrecompiledChunksLoadThroughTheSameEntry)
{
    TScriptState s;
    lua_State* L = s.L();
    ASSERT_EQ(LoadBuffer(L, "local a, b = 6, L\"w\" return a * 7, b", "=src"), 0);
    std::string chunk;
    ASSERT_EQ(lua_dump(
                  L,
                  [](lua_State*, const void* p, size_t sz, void* ud) {
                      static_cast<std::string*>(ud)->append(static_cast<const char*>(p), sz);
                      return 0;
                  },
                  &chunk),
              1);
    ASSERT_FALSE(chunk.empty());
    EXPECT_EQ(chunk[0], '\033');
    lua_settop(L, 0);
    ASSERT_EQ(LoadBuffer(L, chunk, "=bin"), 0);
    ASSERT_EQ(lua_pcall(L, 0, 2, 0), 0);
    EXPECT_EQ(Render(L, 1) + "," + Render(L, 2), "42,w\"w\"");
}

// ---- coroutines from C

int YieldTwice(lua_State* L)
{
    lua_pushnumber(L, 7);
    lua_pushnumber(L, 8);
    return lua_yield(L, 2);
}

TEST(LuaRuntime, TheMainThreadCanBeResumed)
{
    TScriptState s;
    lua_State* L = s.L();
    lua_register(L, "yieldtwice", YieldTwice);
    ASSERT_EQ(LoadBuffer(L, "local a, b = yieldtwice() local c = coyield(a + b) return c * 2", "=main"), 0);
    // The C function's yield hands 7 and 8 to the host, which passes them back.
    ASSERT_EQ(lua_resume(L, 0), 0);
    ASSERT_EQ(lua_gettop(L), 2);
    EXPECT_EQ(lua_tonumber(L, 1), 7);
    EXPECT_EQ(lua_tonumber(L, 2), 8);
    ASSERT_EQ(lua_resume(L, 2), 0);
    ASSERT_EQ(lua_gettop(L), 1);
    EXPECT_EQ(lua_tonumber(L, -1), 15);
    lua_pop(L, 1);
    lua_pushnumber(L, 21);
    ASSERT_EQ(lua_resume(L, 1), 0);
    ASSERT_EQ(lua_gettop(L), 1);
    EXPECT_EQ(lua_tonumber(L, 1), 42);
    lua_pop(L, 1);
    EXPECT_EQ(lua_resume(L, 0), LUA_ERRRUN);
    EXPECT_STREQ(lua_tostring(L, -1), "cannot resume dead coroutine");
}

TEST(LuaRuntime, AProtectedCallRunsOnASuspendedThread)
{
    TScriptState s;
    lua_State* L = s.L();
    lua_State* co = lua_newthread(L);
    ASSERT_EQ(LoadBuffer(co, "local x = coyield('first') return x .. '!'", "=co"), 0);
    ASSERT_EQ(lua_resume(co, 0), 0);
    ASSERT_EQ(lua_gettop(co), 1);
    EXPECT_STREQ(lua_tostring(co, -1), "first");
    lua_pop(co, 1);
    // A call while suspended: results and errors stay on top of the thread.
    ASSERT_EQ(LoadBuffer(co, "return 1 + 2", "=side"), 0);
    ASSERT_EQ(lua_pcall(co, 0, 1, 0), 0);
    EXPECT_EQ(lua_tonumber(co, -1), 3);
    lua_pop(co, 1);
    ASSERT_EQ(LoadBuffer(co, "error('side failure')", "=side"), 0);
    ASSERT_EQ(lua_pcall(co, 0, 0, 0), LUA_ERRRUN);
    EXPECT_STREQ(lua_tostring(co, -1), "side failure");
    lua_pop(co, 1);
    // The call is no part of the suspended resume: it cannot yield.
    ASSERT_EQ(LoadBuffer(co, "coyield('side')", "=side"), 0);
    EXPECT_EQ(lua_pcall(co, 0, 0, 0), LUA_ERRRUN);
    EXPECT_STREQ(lua_tostring(co, -1), "attempt to yield across metamethod/C-call boundary");
    lua_pop(co, 1);
    lua_pushstring(co, "back");
    ASSERT_EQ(lua_resume(co, 1), 0);
    ASSERT_EQ(lua_gettop(co), 1);
    EXPECT_STREQ(lua_tostring(co, -1), "back!");
}

// enter(n): runs nest(n) in the state its first upvalue names, after
// opening and closing a state of its own when its second is true; answers
// nest's result, or raises its error here.
int Enter(lua_State* L)
{
    auto* target = static_cast<lua_State*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (lua_toboolean(L, lua_upvalueindex(2)))
        lua_close(lua_open());
    lua_pushstring(target, "nest");
    lua_gettable(target, LUA_GLOBALSINDEX);
    lua_pushnumber(target, lua_tonumber(L, 1));
    const int status = lua_pcall(target, 1, 1, 0);
    lua_pushstring(L, lua_tostring(target, -1));
    lua_pop(target, 1);
    return status == 0 ? 1 : lua_error(L);
}

void RegisterEnter(lua_State* L, lua_State* target, bool scratch)
{
    lua_pushstring(L, "enter");
    lua_pushlightuserdata(L, target);
    lua_pushboolean(L, scratch);
    lua_pushcclosure(L, Enter, 2);
    lua_settable(L, LUA_GLOBALSINDEX);
}

TEST(LuaRuntime, NestedCallsAreBoundedForTheThreadWhateverStatesTheyCross)
{
    // The C stack is the thread's: a C function of one state running code
    // of another goes on from the depth it was called at, and a state
    // opened and closed on the way leaves that depth as it was.
    struct Case {
        const char* name;
        bool twoStates;
        bool scratch;
    };
    const Case cases[] = {
        {"one state", false, false},
        {"two states in turn", true, false},
        {"a state opened and closed at every level", false, true},
        {"one state again", false, false},
    };
    std::string deepest;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TScriptState a;
        TScriptState b;
        RegisterEnter(a.L(), c.twoStates ? b.L() : a.L(), c.scratch);
        RegisterEnter(b.L(), a.L(), c.scratch);
        for (TScriptState* s : {&a, &b})
            ASSERT_EQ(s->Run("function nest(depth)\n"
                             "  local ok, result = pcall(enter, depth + 1)\n"
                             "  if ok then return result end\n"
                             "  return depth .. ': ' .. result\n"
                             "end"),
                      "");
        const std::string result = a.Run("return nest(0)");
        EXPECT_NE(result.find("C stack overflow"), std::string::npos) << result;
        if (deepest.empty())
            deepest = result;
        EXPECT_EQ(result, deepest);
    }
}

// A closing state's finalizers are the last code it runs, and they free
// what its userdata own: every one runs whatever depth of nested C calls
// the state is closed at (inside another state's calls, an error handler's,
// or a finalizer's of a state closing itself), its errors are reported as
// ever, and the count is left where it was.
TEST(LuaRuntime, EveryFinalizerRunsWhenAStateClosesAtAnyDepth)
{
    static int finalized;
    static std::vector<std::string> alerts;
    const int before = lua::luaE_nCcalls;
    for (int depth = 150; depth <= 240; ++depth) {
        SCOPED_TRACE(depth);
        finalized = 0;
        alerts.clear();
        {
            TScriptState s;
            lua_register(s.L(), "count", [](lua_State*) {
                finalized++;
                return 0;
            });
            lua_register(s.L(), "_ALERT", [](lua_State* L) {
                alerts.push_back(Render(L, -1));
                return 0;
            });
            // A finalizer of C, one of script calling C, and one that fails.
            ASSERT_EQ(s.Run("live = {newud({__gc = count}), newud({__gc = function() count() end}), "
                            "newud({__gc = function() count() error('boom', 0) end})}"),
                      "");
            lua::luaE_nCcalls = depth;
        }
        EXPECT_EQ(lua::luaE_nCcalls, depth);
        lua::luaE_nCcalls = before;
        EXPECT_EQ(finalized, 3);
        EXPECT_EQ(alerts, std::vector<std::string>{"boom"});
    }
}

// A finalizer may close another state, whose finalizers run a call deeper:
// a chain of states, each closed by a finalizer of the one before, is
// bounded as every nesting of C calls is. The finalizer that would go past
// the bound is not run (reported on the standard error stream, as a state
// without _ALERT reports), and the chain stops there; its state is closed
// all the same, and its close notice told.
struct TChainLink {
    lua_State* state = nullptr;
    bool finalized = false;
    bool told = false;
};
using TClosingChain = std::vector<TChainLink>;
int gChainDeepest = 0;

int CloseNextInChain(lua_State* L)
{
    auto* chain = static_cast<TClosingChain*>(lua_touserdata(L, lua_upvalueindex(1)));
    const size_t k = size_t(lua_tonumber(L, lua_upvalueindex(2)));
    (*chain)[k].finalized = true;
    gChainDeepest = std::max(gChainDeepest, lua::luaE_nCcalls);
    if (k + 1 < chain->size() && (*chain)[k + 1].state)
        lua_close(std::exchange((*chain)[k + 1].state, nullptr));
    return 0;
}

TEST(LuaRuntime, StatesClosedByEachOthersFinalizersNestOnlySoDeep)
{
    constexpr size_t kStates = 300;
    TClosingChain chain(kStates);
    for (size_t k = 0; k < kStates; ++k) {
        lua_State* L = lua_open();
        ASSERT_NE(L, nullptr);
        lua_pushstring(L, "held");
        lua_newuserdata(L, 1);
        lua_newtable(L);
        lua_pushstring(L, "__gc");
        lua_pushlightuserdata(L, &chain);
        lua_pushnumber(L, double(k));
        lua_pushcclosure(L, CloseNextInChain, 2);
        lua_rawset(L, -3);
        lua_setmetatable(L, -2);
        lua_rawset(L, LUA_GLOBALSINDEX);
        lua_setclosenotice(
            L, [](void* told) { *static_cast<bool*>(told) = true; }, &chain[k].told);
        chain[k].state = L;
    }
    const int before = lua::luaE_nCcalls;
    gChainDeepest = 0;
    testing::internal::CaptureStderr();
    lua_close(std::exchange(chain[0].state, nullptr));
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lua::luaE_nCcalls, before);
    EXPECT_EQ(gChainDeepest, lua::MaxCloseCCalls - 1);
    // State k's finalizer runs k + 1 calls deep.
    const size_t refused = size_t(lua::MaxCloseCCalls - 1 - before);
    for (size_t k = 0; k <= refused; ++k) {
        EXPECT_EQ(chain[k].finalized, k < refused) << k;
        EXPECT_TRUE(chain[k].told) << k;
    }
    EXPECT_NE(written.find("C stack overflow"), std::string::npos) << written;
    // What the refused finalizer would have closed closes from the top.
    for (TChainLink& link : chain)
        if (link.state)
            lua_close(std::exchange(link.state, nullptr));
    for (size_t k = refused + 1; k < kStates; ++k)
        EXPECT_TRUE(chain[k].finalized && chain[k].told) << k;
}

TEST(LuaRuntime, AForeignExceptionStopsAtTheProtectedCall)
{
    TScriptState s;
    lua_register(s.L(), "throws", [](lua_State*) -> int { throw 42; });
    EXPECT_EQ(s.Run("local t = {} throws()"), "error: C++ exception");
    EXPECT_EQ(s.Run("return 'still usable'"), "still usable");
}

TEST(LuaRuntime, ActivationRecordsNameTheCallerAndItsLocals)
{
    TScriptState s;
    lua_register(s.L(), "inspect", [](lua_State* L) {
        lua_Debug ar;
        std::string out;
        if (lua_getstack(L, 0, &ar) && lua_getinfo(L, "nSl", &ar))
            out += std::string(ar.what) + ":" + (ar.name ? ar.name : "?") + ":" + ar.namewhat + " ";
        if (lua_getstack(L, 1, &ar) && lua_getinfo(L, "Sl", &ar)) {
            out += std::string(ar.what) + ":" + ar.short_src + ":" + std::to_string(ar.currentline) + ":" +
                   std::to_string(ar.linedefined);
            for (int n = 1; const char* name = lua_getlocal(L, &ar, n); n++) {
                out += std::string(" ") + name + "=" + Render(L, -1);
                lua_pop(L, 1);
            }
            lua_pushnumber(L, 99);
            lua_setlocal(L, &ar, 1);
        }
        lua_pushlstring(L, out.data(), out.size());
        return 1;
    });
    EXPECT_EQ(s.Run("local function f(a, b)\n local c = a .. b\n local r = inspect()\n return r, a\nend\n"
                    "return f('x', 'y')",
                    "=dbg"),
              "C:inspect:global Lua:dbg:3:1 a=x b=y c=xy,99");
    lua_Debug none;
    EXPECT_EQ(lua_getstack(s.L(), 0, &none), 0); // no function runs
}

TEST(LuaRuntime, ErrorHandlerSeesTheMessage)
{
    TScriptState s;
    lua_State* L = s.L();
    lua_pushcfunction(L, [](lua_State* l) {
        lua_pushstring(l, "handled: ");
        lua_insert(l, 1);
        lua_concat(l, 2);
        return 1;
    });
    ASSERT_EQ(LoadBuffer(L, "local t = nil return t.x", "=h"), 0);
    ASSERT_EQ(lua_pcall(L, 0, 0, 1), LUA_ERRRUN);
    EXPECT_STREQ(lua_tostring(L, -1), "handled: h:1: attempt to index local `t' (a nil value)");
}

// ---- helpers

TEST(LuaRuntime, WideTextToNumber)
{
    struct Case {
        std::u16string text;
        bool ok;
        double value;
    } cases[] = {
        {u"12", true, 12},       {u"-12.5", true, -12.5}, {u"1e3", true, 1000}, {u"0x1F", true, 31},
        {u"0x1.8p1", true, 3},   {u"0x1p4", false, 0},    {u" 12", false, 0},   {u"12 ", true, 12},
        {u"12\u0100", false, 0}, {u"", false, 0},         {u"-0x10", false, 0}, {u"2.5E-1", true, 0.25},
        {u"1\u00a0", false, 0},  {u"0X10", true, 16},     {u"abc", false, 0},
    };
    for (const auto& c : cases) {
        double v = -1;
        int ok = lua::luaO_wstr2d(reinterpret_cast<const lua::wchar16*>(c.text.c_str()), &v);
        EXPECT_EQ(ok != 0, c.ok) << std::string(c.text.begin(), c.text.end());
        if (c.ok) {
            EXPECT_EQ(v, c.value) << std::string(c.text.begin(), c.text.end());
        }
    }
}

TEST(LuaRuntime, NarrowTextToNumberIsDecimalOnly)
{
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"10", true, 10}, {" 10 ", true, 10}, {"-1.5e2", true, -150},    {".5", true, 0.5},
        {"5.", true, 5},  {"0x10", false, 0}, {"inf", false, 0},         {"nan", false, 0},
        {"1e", false, 0}, {"", false, 0},     {"1e400", true, HUGE_VAL},
    };
    for (const auto& c : cases) {
        double v = -1;
        EXPECT_EQ(lua::luaO_str2d(c.text, &v) != 0, c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(LuaRuntime, ChunkIds)
{
    struct Case {
        const char* source;
        const char* id;
    } cases[] = {
        {"=stdin", "stdin"},
        {"@script.lua", "script.lua"},
        {"return 1", "[string \"return 1\"]"},
        {"first line\nsecond", "[string \"first line...\"]"},
        {"@/a/very/long/path/that/does/not/fit/in/sixty/characters/at/all/file.lua",
         "...hat/does/not/fit/in/sixty/characters/at/all/file.lua"},
    };
    for (const auto& c : cases) {
        char out[60];
        lua::luaO_chunkid(out, c.source, 60);
        EXPECT_STREQ(out, c.id) << c.source;
    }
}

TEST(LuaRuntime, IntegerKeysMoveToTheArrayPartOnRehash)
{
    TScriptState s;
    // Keys set out of order land in the hash first; the rehash that grows
    // the table moves them to the array part, which `next` visits first in
    // index order.
    EXPECT_EQ(
        s.Run("local t = {} t.x = 1 t[4] = 4 t[2] = 2 t[3] = 3 t[1] = 1 t.y = 2 t.z = 3 "
              "local keys = '' for k in pairs(t) do if type(k) == 'number' then keys = keys .. k end end "
              "return keys"),
        "1234");
    EXPECT_EQ(s.Run("local t = {1, 2, 3, nil, 5} local n = 0 for k, v in pairs(t) do n = n + v end return n"),
              "11");
    EXPECT_EQ(s.Run("local t = {a = 1} t.a = nil t.b = 2 for k, v in pairs(t) do return k, v end"), "b,2");
    EXPECT_EQ(s.Run("return next({}, 'nokey')"), "error: invalid key for `next'");
}

} // namespace
