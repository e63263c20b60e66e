// The language end to end: snippets compiled and run, with their results or
// their exact error texts. Every case runs twice: normally and with a full
// collection at every collection check point.
#include "tests/core/script/lua/scriptharness.h"

#include "core/script/lua/src/gc.h"

#include <gtest/gtest.h>

namespace {

using luatest::TScriptState;

struct Snippet {
    const char* source;
    const char* expected;
};

class LuaLanguage : public testing::TestWithParam<bool> {
protected:
    // Turns collector stress on or off for every case of the test, by the parameter.
    void SetUp() override { lua::luaC_setstress(GetParam()); }
    void TearDown() override { lua::luaC_setstress(false); }

    // Each case gets its own TScriptState, so globals such as x or __pow defined by one snippet
    // are gone for the next. A failing ASSERT_NE returns from RunAll and skips the remaining
    // cases.
    void RunAll(const Snippet* cases, size_t n)
    {
        for (size_t i = 0; i < n; i++) {
            TScriptState s;
            ASSERT_NE(s.L(), nullptr);
            EXPECT_EQ(s.Run(cases[i].source), cases[i].expected) << cases[i].source;
        }
    }
};

INSTANTIATE_TEST_SUITE_P(Collector, LuaLanguage, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "Stress" : "Normal"; });

TEST_P(LuaLanguage, AssignmentsCallsAndResults)
{
    // In i, t[i] = i + 1, 20 the index is taken before either store, so 20 lands in t[1]. (f())
    // and f() followed by more values keep one result, while a trailing f() in a constructor
    // spreads out, so t[4] is 3. Vararg functions see extra arguments in arg, with arg.n. f(20000)
    // recurses through a tail call. '10' + 5 coerces a numeral string. # is not an operator, so
    // #{} fails to load. A table given directly to generic for is traversed.
    static const Snippet cases[] = {
        {"return 1, 'a', nil, true", "1,a,nil,true"},
        {"local a, b, c = 1, 2 return a, b, c", "1,2,nil"},
        {"local a, b = 1, 2, 3 return a, b", "1,2"},
        {"local a, b = 1, 2 a, b = b, a return a, b", "2,1"},
        {"local t = {} local i = 1 i, t[i] = i + 1, 20 return i, t[1], t[2]", "2,20,nil"},
        {"local function f() return 1, 2, 3 end return f()", "1,2,3"},
        {"local function f() return 1, 2, 3 end return (f())", "1"},
        {"local function f() return 1, 2, 3 end return f(), 10", "1,10"},
        {"local function f() return 1, 2, 3 end local t = {f(), f()} return t[1], t[2], t[4], t[5]",
         "1,1,3,nil"},
        {"local function f(...) return arg.n, arg[1], arg[3] end return f(5, nil, 7)", "3,5,7"},
        {"local function f(a, ...) return a, arg.n end return f()", "nil,0"},
        {"local function f(a, b) return a, b end return f(1, 2, 3)", "1,2"},
        {"local function f(n) if n == 0 then return 'done' end return f(n - 1) end return f(20000)", "done"},
        {"x = 5 return x, type(x)", "5,number"},
        {"return 10 / 4, 7 - 2 * 3, -2 - -3, 2 .. 3", "2.5,1,1,23"},
        {"return '10' + 5, '3' * '4', 10 .. ''", "15,12,10"},
        {"return 1 == 1.0, 'a' < 'b', 'a' <= 'a', 2 > 10, not nil, nil == false",
         "true,true,true,false,true,false"},
        {"return 1 and 2, nil and 1, false or 'x', nil or false", "2,nil,x,false"},
        {"local s = 'a' for i = 1, 3 do s = s .. i end return s", "a123"},
        {"local s = 0 for i = 10, 1, -3 do s = s + i end return s", "22"},
        {"local n = 0 for i = 1, 0 do n = n + 1 end return n", "0"},
        {"local t = {10, 20, 30} local s = 0 for k, v in pairs(t) do s = s + k * v end return s", "140"},
        {"local t = {a = 1} for k, v in t do return k, v end", "a,1"},
        {"local i = 0 while i < 5 do i = i + 1 end return i", "5"},
        {"local i = 0 repeat i = i + 1 until i >= 3 return i", "3"},
        {"local t = {n = 1, [2] = 'two', 'one'} return t[1], t[2], t.n", "one,two,1"},
        {"local t = {} t.x = {} t.x.y = 3 return t.x.y", "3"},
        {"local o = {v = 4} function o:get(d) return self.v + d end return o:get(1)", "5"},
        {"return #{}", "error: test:1: unexpected symbol near `#'"},
    };
    RunAll(cases, std::size(cases));
}

TEST_P(LuaLanguage, TailCallsConstructorsAndConversions)
{
    // 2^53 prints 55 because ^ is exclusive or: 2 xor 53 = 55. The key t[2^53] is therefore 55
    // too. unpackless is an undefined global, so g receives nil and 'a', and arg.n is 2. Numbers
    // print with 14 significant digits, as 1/3 shows. '0x10' + 0 fails because a narrow hex string
    // is not converted, while surrounding spaces and an exponent are accepted.
    static const Snippet cases[] = {
        {"local function c(n) return n end local function f(n) if n > 0 then return f(n - 1) end return c(7) "
         "end "
         "return f(3)",
         "7"},
        {"local function f(...) return arg end local t = f(1, nil, 3) return t.n, t[3]", "3,3"},
        {"local function g(...) return arg.n end local function f(...) return g(unpackless, arg[1]) end "
         "return f('a', 'b')",
         "2"},
        {"local c = setmetatable({}, {__call = function(self, x) return x * 2 end}) local function f(x) "
         "return c(x) end "
         "return f(21)",
         "42"},
        {"local function three() return 1, 2, 3 end local t = {three(), three()} return t[1], t[2], t[3], "
         "t[4], t[5]",
         "1,1,2,3,nil"},
        {"local t = "
         "{1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31,32,33,34,35} "
         "return t[1], t[32], t[33], t[35], t[36]",
         "1,32,33,35,nil"},
        {"local function iter(s, i) if i < s then return i + 1, i * 2 end end local r = '' "
         "for i, d in iter, 3, 0 do r = r .. i .. ':' .. d .. ' ' end return r",
         "1:0 2:2 3:4 "},
        {"return 1e15, 0.1, 1/3, 2^53", "1e+15,0.1,0.33333333333333,55"},
        {"return 'a\\0b' < 'a\\0c', 'a\\0' > 'a', 'b' > 'a\\0z'", "true,true,true"},
        {"local t = {a = 1, b = 2, c = 3} for k in pairs(t) do t[k] = nil end return next(t)", "nil"},
        {"local t = {} t[1.0] = 'one' t[2^53] = 'big' return t[1], t[2^53]", "one,big"},
        {"local a, b = 1 and nil, false or nil return a, b", "nil,nil"},
        {"local i, s = 0, 0 while i < 10 and s < 20 or i == 0 do i = i + 1 s = s + i end return i, s",
         "6,21"},
        {"local x = '0x10' + 0", "error: test:1: attempt to perform arithmetic on a string value"},
        {"return ' 5 ' * 2, '1e2' + 0", "10,100"},
    };
    RunAll(cases, std::size(cases));
}

TEST_P(LuaLanguage, ClosuresAndUpvalues)
{
    // Locals declared inside a loop body are new on each iteration. In the continue case, fs[1]
    // and fs[2] keep separate j, and calling fs[1] twice moves its own j from 11 to 21. In the
    // nested case, g updates the outer a, so both results are 2.
    static const Snippet cases[] = {
        {"local function counter() local n = 0 return function() n = n + 1 return n end end "
         "local c1, c2 = counter(), counter() c1() c1() return c1(), c2()",
         "3,1"},
        // The numeric loop's variable is one variable for the whole loop.
        {"local fs = {} for i = 1, 3 do fs[i] = function() return i end end return fs[1](), fs[2](), fs[3]()",
         "3,3,3"},
        {"local fs = {} local i = 1 while i <= 3 do local j = i fs[i] = function() return j end i = i + 1 "
         "end "
         "return fs[1](), fs[3]()",
         "1,3"},
        {"local fs = {} for i = 1, 3 do local j = i fs[i] = function() j = j + 10 return j end "
         "if i < 3 then continue end end return fs[1](), fs[2](), fs[1]()",
         "11,12,21"},
        {"local a = 1 local function f() local function g() a = a + 1 return a end return g end "
         "return f()(), a",
         "2,2"},
        {"local function mk() local x = 0 local function get() return x end local function set(v) x = v end "
         "return get, set end local g, s = mk() s(42) return g()",
         "42"},
    };
    RunAll(cases, std::size(cases));
}

TEST_P(LuaLanguage, LoopNumbersOnBreakAndContinue)
{
    // In a repeat, continue still evaluates the until condition. With until true the body runs
    // once and i is 1. In the last case, break 3 from the repeat leaves the outer for when j = 2
    // in its first iteration, after two increments of n.
    static const Snippet cases[] = {
        {"local n = 0 for i = 1, 3 do for j = 1, 3 do if j == 2 then break 2 end n = n + 1 end end return n",
         "1"},
        {"local n = 0 for i = 1, 3 do for j = 1, 3 do if j == 2 then continue 2 end n = n + 1 end end return "
         "n",
         "3"},
        {"local i, n = 0, 0 while i < 5 do i = i + 1 if i == 2 or i == 4 then continue end n = n + 1 end "
         "return n",
         "3"},
        {"local i = 0 repeat i = i + 1 if i < 10 then continue end until true return i", "1"},
        {"local s = '' for k, v in pairs({1, 2, 3}) do if v == 2 then continue end s = s .. v end return s",
         "13"},
        {"local n = 0 for i = 1, 2 do local j = 0 while true do j = j + 1 repeat n = n + 1 "
         "if j == 2 then break 3 end until true end end return n",
         "2"},
    };
    RunAll(cases, std::size(cases));
}

TEST_P(LuaLanguage, BitOperatorsAndExclusiveOr)
{
    // Operands are truncated toward zero and taken as 32-bit patterns, with results read as
    // unsigned. So 1 << 31 is 2147483648, -1 >> 28 shifts in zeros to give 15, and -2.9 becomes
    // -2, whose low byte is 254. 2^40 + 5 keeps only 5, and NaN and 1e300 give 0. 1 << 32 gives 1.
    // Strings are not coerced for & and |. ^ on a string calls a global __pow: '2' * 100 + 3 =
    // 203.
    static const Snippet cases[] = {
        {"return 5 & 3, 5 | 3, 1 << 31, 1 << 32, -1 >> 28", "1,7,2147483648,1,15"},
        {"return -1 & 4294967295, 2.9 & 7, -2.9 & 255", "4294967295,2,254"},
        {"return 2 ^ 3, 6 ^ 3, 1099511627781 & 255, 1e300 & 1", "1,5,5,0"},
        {"local nan = 0 / 0 return nan | 0", "0"},
        {"return 1 + 2 & 3", "3"},
        {"return 1 << 2 + 1", "5"},
        {"return '5' & 1", "error: test:1: attempt to perform arithmetic on a string value"},
        {"local s = '5' return 1 | s",
         "error: test:1: attempt to perform arithmetic on local `s' (a string value)"},
        {"return '2' ^ 3", "error: test:1: `__pow' (`^' operator) is not a function"},
        {"function __pow(a, b) return a * 100 + b end return '2' ^ 3", "203"},
        {"return {} ^ 1", "error: test:1: attempt to perform arithmetic on a table value"},
    };
    RunAll(cases, std::size(cases));
}

TEST_P(LuaLanguage, WideStrings)
{
    // Wide strings form their own type. They never equal a narrow string, they key tables apart
    // from one, and they keep embedded zeros: wlen of L"a\0b" is 3. They concatenate with numbers
    // into a wide result, but not with narrow strings in either order. Wide numerals coerce, hex
    // included, unlike narrow ones. The \300 case fails to load, so neither call runs. In the last
    // case, 0x263A is 9786 and '!' is 33.
    static const Snippet cases[] = {
        {"return L\"ab\", type(L\"ab\"), wlen(L\"\")", "w\"ab\",wstring,0"},
        {"return L\"ab\" == L\"ab\", L\"ab\" == \"ab\", L\"\" == \"\"", "true,false,false"},
        {"local t = {} t[L\"k\"] = 1 t[\"k\"] = 2 return t[L\"k\"], t.k", "1,2"},
        {"local t = {[L\"a\\0b\"] = 5} return t[L\"a\\0b\"], t[L\"a\"], wlen(L\"a\\0b\")", "5,nil,3"},
        {"return 1 .. L\"x\", L\"x\" .. 2 .. 3, L\"\" .. L\"\"", "w\"1x\",w\"x23\",w\"\""},
        {"return L\"a\" .. L\"b\" == L\"ab\"", "true"},
        {"return \"a\" .. L\"b\"", "error: test:1: attempt to concatenate a wstring value"},
        {"return L\"a\" .. \"b\"", "error: test:1: attempt to concatenate a wstring value"},
        {"local w = L\"a\" return w .. {}", "error: test:1: attempt to concatenate a table value"},
        {"return L\"12\" + 1, L\"0x1F\" * 1, L\"1e3\" - 0", "13,31,1000"},
        {"return L\"x\" + 1", "error: test:1: attempt to perform arithmetic on a wstring value"},
        {"return L\"a\" < L\"b\"", "error: test:1: attempt to compare two wstring values"},
        {"return L\"a\" < \"b\"", "error: test:1: attempt to compare wstring with string"},
        {"return wunit(L\"\\x263A\", 1), wunit(L\"\\300\", 1)",
         "error: test:1: escape sequence too large near `L\"'"},
        {"return wunit(L\"\\x263A!\", 1), wunit(L\"\\x263A!\", 2)", "9786,33"},
    };
    RunAll(cases, std::size(cases));
}

TEST_P(LuaLanguage, Metamethods)
{
    // a > b is answered by __lt with the operands swapped, so it is true, while a <= b uses __le
    // and is false. a == {} is false even though a's __eq returns true. An __index function that
    // reads t[k] again recurses until the C stack limit, and pcall turns that into a message.
    static const Snippet cases[] = {
        {"local base = {x = 1} local mid = setmetatable({}, {__index = base}) "
         "local top = setmetatable({}, {__index = mid}) return top.x, top.y",
         "1,nil"},
        {"local t = setmetatable({}, {__index = function(t, k) return k .. '!' end}) return t.hi", "hi!"},
        {"local log = {} local t = setmetatable({}, {__newindex = function(t, k, v) rawset(t, k, v * 2) "
         "end}) "
         "t.a = 5 return t.a",
         "10"},
        {"local mt = {__add = function(a, b) return 'add' end, __concat = function(a, b) return 'cat' end} "
         "local v = setmetatable({}, mt) return v + 1, 2 * 1, 1 + v, 'x' .. v, v .. 1",
         "add,2,add,cat,cat"},
        {"local mt = {__mul = function(a, b) return 'mul' end} local v = setmetatable({}, mt) return 2 * v",
         "mul"},
        {"local mt = {__unm = function(a) return 'neg' end} return -setmetatable({}, mt)", "neg"},
        {"local mt = {__eq = function(a, b) return true end} local a, b = setmetatable({}, mt), "
         "setmetatable({}, mt) "
         "return a == b, a ~= b, a == {}",
         "true,false,false"},
        {"local mt = {__lt = function(a, b) return true end, __le = function() return false end} "
         "local a, b = setmetatable({}, mt), setmetatable({}, mt) return a < b, a <= b, a > b",
         "true,false,true"},
        {"local mt = {__call = function(self, a) return a + 1 end} local f = setmetatable({}, mt) return "
         "f(41)",
         "42"},
        {"local t = setmetatable({}, {}) t.__index = t return t.missing", "nil"},
        {"local t = setmetatable({}, {__index = function(t, k) return t[k] end}) return pcall(function() "
         "return t.x end)",
         "false,test:1: C stack overflow"},
    };
    RunAll(cases, std::size(cases));
}

TEST_P(LuaLanguage, PerTypeMetatables)
{
    // Each error names where the bad value came from: local, global, field or method. A value's
    // type is named in parentheses, and comparisons name both operand types, or "two" when they
    // match. Indexing with nil or NaN is refused with its own message.
    static const Snippet cases[] = {
        // Reading any key of a number gives nil; a field written on one
        // number shows on every number.
        {"local n = 5 return n.foo, n[1]", "nil,nil"},
        {"local n = 5 n.answer = 42 local m = 7 return m.answer", "42"},
        {"local s = 'abc' return s.len", "nil"},
        {"getmetatable('').upper = function(s) return 'UP' end return ('x'):upper()", "UP"},
        {"local s = 'abc' return s:len()", "error: test:1: attempt to call method `len' (a nil value)"},
        {"getmetatable({}).__index = {shared = 1} return ({}).shared", "1"},
        {"local u = newud({kind = 'mt'}) return u.kind", "mt"},
        {"local u = newud({}) u.x = 1", "error: test:1: attempt to index local `u' (a userdata value)"},
        {"local x return x.y", "error: test:1: attempt to index local `x' (a nil value)"},
        {"return nothing.y", "error: test:1: attempt to index global `nothing' (a nil value)"},
        {"local t = {} return t.a.b", "error: test:1: attempt to index field `a' (a nil value)"},
        {"local n = 1 n()", "error: test:1: attempt to call local `n' (a number value)"},
        {"undefinedfn()", "error: test:1: attempt to call global `undefinedfn' (a nil value)"},
        {"return 1 < 'x'", "error: test:1: attempt to compare number with string"},
        {"return {} < {}", "error: test:1: attempt to compare two table values"},
        {"return true .. 'x'", "error: test:1: attempt to concatenate a boolean value"},
        {"local t = {} t[nil] = 1", "error: test:1: table index is nil"},
        {"local t = {} t[0/0] = 1", "error: test:1: table index is NaN"},
    };
    RunAll(cases, std::size(cases));
}

TEST_P(LuaLanguage, ErrorsWithPositions)
{
    // error with a string adds no position, and with a table the message is only the type name.
    // Runtime errors carry test and the line number. The non-tail recursion f() + 1 exhausts the
    // stack, unlike the tail calls elsewhere.
    static const Snippet cases[] = {
        {"error('plain')", "error: plain"},
        {"error({})", "error: table"},
        {"local ok, msg = pcall(error, 'caught') return ok, msg", "false,caught"},
        {"local ok, msg = pcall(function() local x = nil; return x.f end) return ok, msg",
         "false,test:1: attempt to index local `x' (a nil value)"},
        {"\n\nlocal a = {} + 1", "error: test:3: attempt to perform arithmetic on a table value"},
        {"for i = 1, 'x' do end", "error: test:1: `for' limit must be a number"},
        {"local function f() return f() + 1 end f()", "error: test:1: stack overflow"},
        {"x = = 1", "error: test:1: unexpected symbol near `='"},
    };
    RunAll(cases, std::size(cases));
}

TEST_P(LuaLanguage, CollectorFinalizersAndWeakTables)
{
    // The first finalizer runs once per userdata, giving 2 over three collections. In the second
    // case, the userdata stored by its finalizer is not finalized again once released, so the new
    // __gc never runs. With weak keys, only the entry keyed by the live table survives. With weak
    // values, the table value goes but the string and wide string stay. In kv mode, the entry
    // whose value is a table is removed while 'k' = 5 stays.
    static const Snippet cases[] = {
        {"local count = 0 local mt = {__gc = function() count = count + 1 end} "
         "newud(mt) newud(mt) collect() collect() collect() return count",
         "2"},
        {"local saved local mt = {__gc = function(u) saved = u end} newud(mt) collect() "
         "local n = 0 mt.__gc = function() n = n + 1 end saved = nil collect() collect() return n",
         "0"},
        {"local weak = setmetatable({}, {__mode = 'k'}) local keep = {} weak[keep] = 1 weak[{}] = 2 "
         "collect() local n = 0 for k in pairs(weak) do n = n + 1 end return n, weak[keep]",
         "1,1"},
        {"local weak = setmetatable({}, {__mode = 'v'}) weak[1] = {} weak[2] = 'str' weak[3] = L\"w\" "
         "collect() return weak[1], weak[2], weak[3]",
         "nil,str,w\"w\""},
        {"local weak = setmetatable({}, {__mode = 'kv'}) weak[L\"key\"] = {} weak['k'] = 5 collect() "
         "return weak[L\"key\"], weak.k",
         "nil,5"},
        {"local t = {} for i = 1, 500 do t[i] = {i} end t = nil collect() return 'ok'", "ok"},
        // A finalizer placed in the userdata per-type table serves every
        // userdata that still has that table.
        {"local n = 0 local mt = getmetatable(newud()) collect() mt.__gc = function() n = n + 1 end "
         "newud() newud() collect() mt.__gc = nil return n",
         "2"},
        // A suspended coroutine that dies keeps the variables its closures share.
        {"local function mk() local get local co = cocreate(function() local x = {v = 5} "
         "get = function() return x.v end coyield() end) coresume(co) return get end "
         "local get = mk() collect() collect() local t = {} for i = 1, 100 do t[i] = {} end collect() return "
         "get()",
         "5"},
    };
    RunAll(cases, std::size(cases));
}

TEST_P(LuaLanguage, Coroutines)
{
    // Values flow both ways. coresume(co, 1, 2) yields 3, resuming with 10 yields 20, and resuming
    // with 3, 4 returns 7; a fourth resume fails on a dead coroutine. A yield made fifty calls
    // deep returns the resumed value. Yielding inside pcall is refused, but the coroutine still
    // finishes and returns pcall's false. A yield from an __index function makes the resume itself
    // fail.
    static const Snippet cases[] = {
        {"local co = cocreate(function(a, b) local c = coyield(a + b) local d, e = coyield(c * 2) return d + "
         "e end) "
         "local r1 = {coresume(co, 1, 2)} local r2 = {coresume(co, 10)} local r3 = {coresume(co, 3, 4)} "
         "local r4 = {coresume(co)} return r1[2], r2[2], r3[2], r4[1], r4[2]",
         "3,20,7,false,cannot resume dead coroutine"},
        {"local function gen(n) return cocreate(function() for i = 1, n do coyield(i) end end) end "
         "local co, s = gen(4), 0 while true do local ok, v = coresume(co) if not v then break end s = s + v "
         "end "
         "return s",
         "10"},
        {"local co = cocreate(function() local function deep(n) if n == 0 then return coyield('bottom') end "
         "return deep(n - 1) end return deep(50) end) local _, a = coresume(co) local _, b = coresume(co, "
         "'back') "
         "return a, b",
         "bottom,back"},
        {"local co = cocreate(function() error('inside') end) return coresume(co)", "false,inside"},
        {"local co = cocreate(function() local x = nil return x.y end) return coresume(co)",
         "false,test:1: attempt to index local `x' (a nil value)"},
        {"local co co = cocreate(function() return coresume(co) end) return coresume(co)",
         "true,false,cannot resume non-suspended coroutine"},
        {"local co = cocreate(function() return pcall(coyield, 1) end) return coresume(co)",
         "true,false,attempt to yield across metamethod/C-call boundary"},
        {"local t = setmetatable({}, {__index = function() return coyield(1) end}) "
         "local co = cocreate(function() return t.x end) return coresume(co)",
         "false,attempt to yield across metamethod/C-call boundary"},
    };
    RunAll(cases, std::size(cases));
}

} // namespace
