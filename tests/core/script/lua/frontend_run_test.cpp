// Runs snippets through the whole runtime: the front end's loops, operators,
// size hints and wide literals must behave, not just compile.
#include "tests/core/script/lua/scriptharness.h"

#include "core/script/lua/src/debug.h"
#include "core/script/lua/src/gc.h"
#include "core/script/lua/src/state.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds a new TScriptState on every call, so globals set by one snippet never reach the next. The
// returned text is what Run reports: results joined by commas, or an "error: " message.
std::string RunChunk(std::string_view source)
{
    luatest::TScriptState state;
    return state.Run(source);
}

// An iterator over 1..5 for generic for loops (no libraries are open).
const std::string Upto5 = "local function upto5(_, i) i = i + 1 if i <= 5 then return i end end ";

struct TSnippet {
    std::string source;
    const char* expected;
};

// Runs every case in [begin, end) and keeps going after a mismatch. The failing source is streamed
// into the message, so each failure names its snippet.
void RunTable(const TSnippet* begin, const TSnippet* end)
{
    for (const TSnippet* c = begin; c != end; ++c)
        EXPECT_EQ(RunChunk(c->source), c->expected) << c->source;
}

// Parameterized on collector stress. The instantiation at the end runs each test once with false
// and once with true.
class LuaFrontEndRun : public ::testing::TestWithParam<bool> {
protected:
    // Every case also runs with a full collection at every check point.
    void SetUp() override { lua::luaC_setstress(GetParam()); }
    // luaC_setstress takes no state, so the setting is process-wide. Resetting it here keeps
    // stress mode from spilling into tests that run later.
    void TearDown() override { lua::luaC_setstress(false); }
};

TEST_P(LuaFrontEndRun, ContinueInAllFourLoops)
{
    // Worked sums: the while case adds odd i, 1+3+5+7+9 = 25. The repeat case adds 1+2+3, then
    // continues for i = 4, 5 and 6 while still evaluating until, and leaves at i = 6. The generic
    // case skips 2 and adds 1+3+4+5 = 13. The nested case skips only i = 3, giving 1+2+4 = 7.
    const TSnippet cases[] = {
        // while re-evaluates the condition
        {"local i, s = 0, 0 while i < 10 do i = i + 1 if i & 1 == 0 then continue end s = s + i end return s",
         "25"},
        // repeat evaluates the until condition and leaves when it is true
        {"local i, s = 0, 0 repeat i = i + 1 if i > 3 then continue end s = s + i until i >= 6 return s, i",
         "6,6"},
        // numeric for steps the counter and tests the limit
        {"local s = 0 for i = 1, 10 do if i & 1 == 1 then continue end s = s + i end return s", "30"},
        {"local n = 0 for i = 1, 3 do n = n + 1 continue end return n", "3"},
        // generic for calls the iterator again
        {Upto5 + "local s = 0 for i in upto5, nil, 0 do if i == 2 then continue end s = s + i end return s",
         "13"},
        // nested in if and do blocks, which are not loops
        {"local s = 0 for i = 1, 4 do if i > 1 then do if i == 3 then continue end end end s = s + i end "
         "return s",
         "7"},
    };
    RunTable(std::begin(cases), std::end(cases));
}

TEST_P(LuaFrontEndRun, NumberedBreakAndContinue)
{
    // A number counts enclosing loops outward from the innermost, and 1 acts like no number. With
    // break 2 both loops are left after the first increment, so n is 1. With continue 2, each of
    // the 3 outer iterations adds 10 once before j reaches 2. With continue 3, each of the 2 outer
    // iterations counts once. With break 3, the while is left before i can pass 1.
    const TSnippet cases[] = {
        {"local n = 0 for i = 1, 3 do for j = 1, 3 do if j == 2 then break 2 end n = n + 1 end end return n",
         "1"},
        {"local n = 0 for i = 1, 3 do local j = 0 while true do j = j + 1 if j == 2 then continue 2 end n = "
         "n + 10 "
         "end end return n",
         "30"},
        {"local n = 0 repeat while true do n = n + 1 break 2 end n = 100 until false return n", "1"},
        {Upto5 +
             "local n = 0 for i in upto5, nil, 0 do repeat n = n + 1 continue 2 until true n = n + 100 end "
             "return n",
         "5"},
        {"local n = 0 for a = 1, 2 do for b = 1, 2 do for c = 1, 2 do n = n + 1 continue 3 end end end "
         "return n",
         "2"},
        {"local n, i = 0, 0 while i < 2 do i = i + 1 for j = 1, 5 do repeat n = n + 1 break 3 until false "
         "end "
         "end return n, i",
         "1,1"},
        {"local n = 0 while true do n = n + 1 if n < 4 then continue 1 end break 1 end return n", "4"},
    };
    RunTable(std::begin(cases), std::end(cases));
}

TEST_P(LuaFrontEndRun, IterationsEndingWithContinueGetFreshLocals)
{
    // Each closure must capture the x of its own iteration, even when that iteration ends by
    // continue. The cases cover continue directly in the body, inside a do block, and as continue
    // 2 from an inner while. If the locals were reused, every call would return the last value, 3
    // or 30.
    const TSnippet cases[] = {
        {"local f, i = {}, 0 while i < 3 do i = i + 1 local x = i f[i] = function() return x end "
         "if i < 3 then continue end end return f[1](), f[2](), f[3]()",
         "1,2,3"},
        {"local f = {} for i = 1, 3 do local x = i f[i] = function() return x end continue end "
         "return f[1](), f[2](), f[3]()",
         "1,2,3"},
        {"local f, i = {}, 0 repeat i = i + 1 local x = i * 10 f[i] = function() return x end "
         "do continue end until i == 3 return f[1](), f[2](), f[3]()",
         "10,20,30"},
        {"local f, n = {}, 0 for i = 1, 3 do while true do n = n + 1 local x = n f[n] = function() return x "
         "end "
         "continue 2 end end return f[1](), f[2](), f[3]()",
         "1,2,3"},
    };
    RunTable(std::begin(cases), std::end(cases));
}

TEST_P(LuaFrontEndRun, BitwisePrecedence)
{
    // The traced results pin the binding order. 1 << 2 + 1 gives 5, so << binds tighter than +. 5
    // | 2 * 4 gives 7 * 4 = 28. With a, b = 7, 2, a - b & 1 gives 7 - 0 = 7. 6 & 3 ^ 5 gives 6 & 6
    // = 6, not 7. 12 >> 2 >> 1 groups from the left: 3 >> 1 = 1. Here ^ is the exclusive or, so 2
    // ^ 3 is 1.
    const TSnippet cases[] = {
        {"return 1 + 2 & 3", "3"},     {"return 1 << 2 + 1", "5"},
        {"return -1 & 255", "255"},    {"return 2 ^ 3 & 1", "1"},
        {"return 6 & 3 ^ 5", "6"},     {"return 1 .. 2 & 3", "12"},
        {"return 3 == 1 | 2", "true"}, {"return 12 >> 2 >> 1", "1"},
        {"return 5 | 2 * 4", "28"},    {"local a, b = 7, 2 return a & b | 8, a - b & 1", "10,7"},
    };
    RunTable(std::begin(cases), std::end(cases));
}

TEST_P(LuaFrontEndRun, ConstructorsAndWideLiterals)
{
    const TSnippet cases[] = {
        {"local t = {&8 &16} t[1] = 'a' t.k = 'b' return t[1], t.k", "a,b"},
        {"local t = {&2 &2; 1, 2, 3, x = 4; 5} return t[1], t[3], t[4], t.x", "1,3,5,4"},
        {"local t = {&0} return t[1]", "nil"},
        {"local t = {&1e12 &4294967296; 7} return t[1]", "7"},
        {"return L\"ab\" == L\"ab\", L\"ab\" == \"ab\", L\"\" == \"\"", "true,false,false"},
        {"local function f(s) return s end return f L\"x\" == L\"x\"", "true"},
        {"return L\"a\\x4E2Db\", L\"\"", "w\"a\\u{4e2d}b\",w\"\""},
        {"local t = {} t[L\"k\"] = 1 t[\"k\"] = 2 return t[L\"k\"], t.k", "1,2"},
    };
    RunTable(std::begin(cases), std::end(cases));
}

// In the constructor with 40 numbers and f(), both results of the trailing call land at 41 and 42.
// a[1], a[2] = 1 leaves a[2] nil. In t[1], t = 6, 5 the old t is indexed, so u[1] becomes 6. The
// inner x of the do block leaves the outer x at 1.
TEST_P(LuaFrontEndRun, ValuesThroughJumpsAndRegisters)
{
    // Paths of the code generator: tests that yield values, jumps into
    // stores, register conflicts in assignments, flushed constructors.
    const TSnippet cases[] = {
        {"local a, b = nil, 2 return a and b or 3, (a or b) and 4, not (a and b), a == nil and 'y' or 'n'",
         "3,4,true,y"},
        {"local x = 5 return x > 3 and x < 10, x > 3 == true, 1 < 2, 2 < 1, 1 ~= 1",
         "true,true,true,false,false"},
        {"local x = 3 return 5 > x, 'a' == 'a', 2 >= x, nil ~= false", "true,true,false,true"},
        {"local i = 0 while i < 10 and not (i == 5 or i == 7) do i = i + 1 end return i", "5"},
        {"local a, r if not a then r = 1 else r = 2 end if not not a then r = r + 10 end return r", "1"},
        {"local function t() return true end local function f() return false end "
         "return t() and f() or 'x', f() or t(), f() and t()",
         "x,true,false"},
        {"local function f() return 'a', 'b' end local t = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, "
         "15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, "
         "39, 40, f()} return t[32], t[40], t[41], t[42]",
         "32,40,a,b"},
        {"local a = {} a[1], a[2] = 1 return a[1], a[2]", "1,nil"},
        {"local function f() return 1, 2, 3 end local a, b, c, d = 0, f() return a, b, c, d", "0,1,2,3"},
        {"local function id(x) return x end return id{9}[1], id\"s\", id[[l]]", "9,s,l"},
        {"local t = {1} local u = t t[1], t = 6, 5 return t, u[1]", "5,6"},
        {"local a = 1 local b = a == 1 local c = a ~= 1 or nil return b, c", "true,nil"},
        {"local x = 1 do local x = x + 1 x = x * 10 end return x", "1"},
    };
    RunTable(std::begin(cases), std::end(cases));
}

TEST_P(LuaFrontEndRun, LexicalExtensions)
{
    // L is an ordinary name unless a double quote follows it. Hex numerals stop after eight
    // digits, so 0x123456789 leaves a stray 9 that fails to load, while a bare 0x reads as 0. \x
    // takes at most two hex digits, so '\x41\x414' is "AA4". The unknown escape \z keeps the
    // letter z.
    const TSnippet cases[] = {
        {"local L = {} L.x = 1 L[1] = 2 local function f(L) return L end return f(L).x, L[1], f(L)[1]",
         "1,2,2"},
        {"local Lx, La = 3, 4 return Lx + La", "7"},
        {"return 0x1F, 0xffffffff, 0x123456789", "error: test:1: <eof> expected near `9'"},
        {"return 0x1F, 0xffffffff, 0x", "31,4294967295,0"},
        {"return '\\x41\\x414', 1 << 31 >> 31", "AA4,1"},
        {"return \"a\\z\" .. 2", "az2"},
    };
    RunTable(std::begin(cases), std::end(cases));
}

TEST_P(LuaFrontEndRun, RuntimeErrorsCarryTheGeneratedLines)
{
    const TSnippet cases[] = {
        {"local x\n\nreturn x.y", "error: test:3: attempt to index local `x' (a nil value)"},
        {"local t\nwhile\nt.x do end", "error: test:3: attempt to index local `t' (a nil value)"},
        {"f(\n1)", "error: test:1: attempt to call global `f' (a nil value)"},
        {"for i = 1, 2 do\nlocal y = i .. {}\nend", "error: test:2: attempt to concatenate a table value"},
        {"local a = 1\nlocal b = a &\n'x'", "error: test:3: attempt to perform arithmetic on a string value"},
    };
    RunTable(std::begin(cases), std::end(cases));
}

TEST_P(LuaFrontEndRun, LoadReportsSyntaxErrors)
{
    EXPECT_EQ(RunChunk("x = = 1"), "error: test:1: unexpected symbol near `='");
    // A break number larger than the count of enclosing loops is rejected when the chunk loads.
    EXPECT_EQ(RunChunk("for i = 1, 2 do break 2 end"), "error: test:1: no loop to break near `end'");
    EXPECT_EQ(RunChunk("return \"abc"), "error: test:1: unfinished string near `<eof>'");
}

TEST_P(LuaFrontEndRun, Utf16SourcesLoad)
{
    // The source is UTF-16 little-endian: the mark bytes 255 254, then each character of the chunk
    // as a low byte followed by a zero high byte.
    std::string source = "\xFF\xFE";
    for (char c : std::string("local s = 0 for i = 1, 4 do s = s + i end return s, 'x'"))
        source += std::string{c, '\0'};
    EXPECT_EQ(RunChunk(source), "10,x");
}

INSTANTIATE_TEST_SUITE_P(Collect, LuaFrontEndRun, ::testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "Stress" : "Normal"; });

} // namespace

namespace {

// Runs luaG_checkcode on p, then recursively on each of its sizep nested prototypes. It stops at
// the first failure, so nested functions are checked as well as the main chunk.
bool CheckAll(const lua::Proto* p)
{
    if (!lua::luaG_checkcode(p))
        return false;
    for (int i = 0; i < p->sizep; ++i)
        if (!CheckAll(p->p[i]))
            return false;
    return true;
}

// The sources are only loaded, never run, so the undefined globals they use (x, c, f, g, o, arg)
// do not matter.
TEST(LuaFrontEndCode, GeneratedCodePassesTheCodeChecker)
{
    const char* sources[] = {
        "local a, b = 1, x if a and b or not c then a = b .. 'x' .. a else b = {1, 2, y = 3} end",
        "local i = 0 while i < 10 do i = i + 1 if i == 5 then continue end if i == 8 then break end end",
        "for i = 1, 10, 2 do local t = function() return i end end for k, v in next, {} do break end",
        "repeat local z = 1 until z return f(a)",
        "local t = {&8 &16; f()} return {g()}, {1, 2, 3, g()}",
        "local a, b, c = f() a.x, b[a], c = c, a, b return a and b or c, not a, -a, a & b | c << 1 >> 2 ^ 3",
        "function o.m:f(x, ...) local y = arg.n return self, x, y end local function r(n) return r(n - 1) "
        "end",
        "for a = 1, 2 do for b = 1, 2 do while a do repeat continue 3 until b end end end",
        "local x = L\"w\" return x == L\"w\", x ~= 1, 1 < 2, 2 <= 1, 3 > 2, 3 >= 4",
    };
    for (const char* source : sources) {
        luatest::TScriptState s;
        ASSERT_EQ(luatest::LoadBuffer(s.L(), source, "=check"), 0) << source;
        // After a successful load, the compiled chunk is the closure on top of the stack. Its
        // prototype is the root passed to CheckAll.
        const lua::Closure* cl = lua::clvalue(s.L()->top - 1);
        EXPECT_TRUE(CheckAll(cl->p)) << source;
    }
}

} // namespace
