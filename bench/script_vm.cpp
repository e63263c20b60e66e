// The script runtime's speed: micro-benchmarks of single language features
// and whole scripts that mix them as game scripts do. Each benchmark loads
// its chunk once; the chunk returns a function, and one iteration is one
// call of it. Only the embedding API is used, so the same program measures
// any build of the runtime (see bench/script_vm_compare.py).

#include "auxlib.h"
#include "lua.h"
#include "lualib.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Owns one script state for one benchmark run. The constructor opens the base, string, table and
// math libraries, loads and runs the chunk, and keeps the first error in mError. Run then calls
// the value at stack slot 1 as many times as the loop asks. After each call the stack is back to
// its earlier height.
class TBenchState {
public:
    explicit TBenchState(const char* source) : mL(lua_open())
    {
        luaopen_base(mL);
        luaopen_string(mL);
        luaopen_table(mL);
        luaopen_math(mL);
        // The "=" before the chunk name makes error messages show "bench" as the source as it
        // stands. The pcall keeps exactly one result, so a chunk returning several values still
        // leaves one value on top.
        if (luaL_loadbuffer(mL, source, std::char_traits<char>::length(source), "=bench") != 0 ||
            lua_pcall(mL, 0, 1, 0) != 0)
            mError = lua_tostring(mL, -1) ? lua_tostring(mL, -1) : "(no message)";
        else if (lua_type(mL, -1) != LUA_TFUNCTION)
            mError = "the chunk returned no function";
    }
    // Closing the state frees every object the script made, including the loaded function.
    ~TBenchState() { lua_close(mL); }
    // Copies are deleted because two owners of mL would each close the same state in their
    // destructors.
    TBenchState(const TBenchState&) = delete;
    TBenchState& operator=(const TBenchState&) = delete;

    // An empty string means the chunk loaded, ran and returned a function, and that no call of Run
    // has failed since.
    const std::string& Error() const { return mError; }

    // Calls the benchmark function once; false (with Error() set) on failure.
    bool Run()
    {
        // Pushing a copy leaves the original in place, so the next iteration can call it again.
        lua_pushvalue(mL, 1);
        if (lua_pcall(mL, 0, 1, 0) != 0) {
            // An error value that is not a string or number gives a null text here, so a fixed
            // message stands in for it.
            mError = lua_tostring(mL, -1) ? lua_tostring(mL, -1) : "(no message)";
            lua_pop(mL, 1);
            return false;
        }
        // Reading the result and passing it to DoNotOptimize keeps the call's output observably
        // used. A result that is not a number reads as 0.
        benchmark::DoNotOptimize(lua_tonumber(mL, -1));
        // Popping the result keeps the stack from growing by one slot on each of the possibly
        // millions of iterations.
        lua_pop(mL, 1);
        return true;
    }

private:
    lua_State* mL;
    // Set either by the constructor or by a failing Run. Its text is passed to SkipWithError,
    // which reports it instead of timings.
    std::string mError;
};

// The state is built and the chunk loaded before the timed loop, so only the calls are measured. A
// chunk that fails to load skips the benchmark before any iteration. The first failing call ends
// the loop, because the library expects no more timed iterations after SkipWithError.
void RunScript(benchmark::State& state, const char* source)
{
    TBenchState s(source);
    if (!s.Error().empty()) {
        state.SkipWithError(s.Error().c_str());
        return;
    }
    for (auto _ : state) {
        if (!s.Run()) {
            state.SkipWithError(s.Error().c_str());
            break;
        }
    }
}

// ---- micro-benchmarks

const char* const ArithLoop = R"lua(
return function()
  local a, b, c = 0, 1.5, 0
  for i = 1, 400000 do
    a = a + i * b
    c = c - a / 7 + 2
    b = b * 0.9999 + 0.0001
    if c < 0 then c = c + 1000 end
  end
  return a + c
end
)lua";

// pick returns three values but the caller keeps two, so results are adjusted on every call.
// pick(i, s, 1) yields a = 1, so s grows by i - 1 per iteration.
const char* const FunctionCalls = R"lua(
local function add(x, y) return x + y end
local function pick(x, y, z) return z, y, x end
local function none() end
return function()
  local s = 0
  for i = 1, 200000 do
    s = add(s, i)
    local a, b = pick(i, s, 1)
    none()
    s = s - a
  end
  return s
end
)lua";

// fib(24) makes 2 × fib(25) − 1 = 2 × 75025 − 1 = 150049 calls and returns 46368, so one iteration
// is call and return overhead almost entirely.
const char* const RecursiveFib = R"lua(
local function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end
return function() return fib(24) end
)lua";

// The first loop builds two new strings per iteration, 80,000 in all. The second loop copies an
// ever longer string 2,000 times, which makes it quadratic in the length.
const char* const StringConcat = R"lua(
local names = {"apple", "pear", "plum", "fig", "kiwi", "lime", "date", "sloe"}
return function()
  local total, j = 0, 1
  for i = 1, 40000 do
    local name = names[j]
    j = j + 1
    if j > 8 then j = 1 end
    local s = name .. "-" .. name .. "/" .. "tag"
    local t = "item" .. i .. ":" .. name
    total = total + string.len(s) + string.len(t)
  end
  local acc = ""
  for i = 1, 2000 do acc = acc .. "x" end
  return total + string.len(acc)
end
)lua";

// Mixes constant-key field access (t.alpha) with a key read from a table that rotates through the
// same four names.
const char* const StringKeyTables = R"lua(
local keys = {"alpha", "beta", "gamma", "delta"}
return function()
  local t = {alpha = 0, beta = 1, gamma = 2, delta = 3}
  local j = 1
  for i = 1, 200000 do
    t.alpha = t.alpha + 1
    t.beta = t.beta + t.gamma
    t.gamma = t.delta - 1
    local k = keys[j]
    t[k] = t[k] + 1
    j = j + 1
    if j > 4 then j = 1 end
  end
  return t.alpha + t.beta
end
)lua";

// Keys 1 to 100,000 in order go to the table's array part. One call does 100,000 writes, 400,000
// reads and 100,000 read-modify-writes.
const char* const ArrayTables = R"lua(
return function()
  local a = {}
  for i = 1, 100000 do a[i] = i end
  local s = 0
  for r = 1, 4 do
    for i = 1, 100000 do s = s + a[i] end
  end
  for i = 1, 100000 do a[i] = a[i] * 2 end
  return s + a[100000]
end
)lua";

// move and getx are not in p itself, so each colon call finds them through the metatable's
// __index.
const char* const MethodCalls = R"lua(
local Point = {}
Point.__index = Point
function Point.new(x, y) return setmetatable({x = x, y = y}, Point) end
function Point:move(dx, dy) self.x = self.x + dx; self.y = self.y + dy end
function Point:getx() return self.x end
return function()
  local p = Point.new(0, 0)
  local s = 0
  for i = 1, 150000 do
    p:move(1, 2)
    s = s + p:getx()
  end
  return s
end
)lua";

// step, counter and total live in the global table. counter is reset at each call, while total
// stays set between calls.
const char* const Globals = R"lua(
step = 1
return function()
  counter = 0
  for i = 1, 300000 do
    counter = counter + step
    total = counter * 2
  end
  return total
end
)lua";

// Each iteration makes three tables, and keep holds only the latest pair. So about 180,000 tables
// per call become garbage for the collector.
const char* const AllocationChurn = R"lua(
return function()
  local n, keep = 0, nil
  for i = 1, 60000 do
    local t = {x = i, y = i + 1}
    local a = {i, i, i}
    n = n + t.x + a[2]
    keep = {t, a}
  end
  return n
end
)lua";

// The text is the sentence repeated 40 times. Neither the plain search for "dog 9" nor "[xyz]%d"
// finds a match, so both scan the whole text every round.
const char* const PatternFindGsub = R"lua(
local text = string.rep("The quick brown fox jumps over the lazy dog 12345. ", 40)
return function()
  local n = 0
  for i = 1, 20 do
    local s, e, w = string.find(text, "lazy%s+(%a+)")
    n = n + s
    local _, c = string.gsub(text, "%d+", "#")
    n = n + c
    _, c = string.gsub(text, "(%w+)", "<%1>")
    n = n + c
    s = string.find(text, "dog 9", 1, true)
    if s then n = n + 1 end
    s = string.find(text, "[xyz]%d")
    if s then n = n + 1 end
  end
  return n
end
)lua";

// ---- whole scripts

const char* const MixedScript = R"lua(
local Particle = {}
Particle.__index = Particle
local function newParticle(i)
  return setmetatable({x = i, y = i * 0.5, vx = 1, vy = -1, name = "p" .. i}, Particle)
end
function Particle:update(dt)
  self.x = self.x + self.vx * dt
  self.y = self.y + self.vy * dt
  if self.y < 0 then self.y = -self.y; self.vy = -self.vy end
end
return function()
  local ps = {}
  for i = 1, 200 do ps[i] = newParticle(i) end
  for step = 1, 60 do
    for i = 1, 200 do ps[i]:update(0.1) end
  end
  table.sort(ps, function(a, b) return a.y < b.y end)
  local names = {}
  for i, p in ipairs(ps) do names[i] = p.name .. "=" .. math.floor(p.x) end
  local s = table.concat(names, ",")
  local count = 0
  for w in string.gfind(s, "p(%d+)") do count = count + 1 end
  local inv = {}
  for i = 1, 2000 do
    local k = "item" .. math.mod(i, 50)
    inv[k] = (inv[k] or 0) + 1
  end
  for k, v in pairs(inv) do count = count + v end
  return count
end
)lua";

// Each round makes fresh closures that capture k, a counter with its own upvalue, and a composed
// function. This measures closure creation and upvalue access more than arithmetic.
const char* const ClosuresScript = R"lua(
local function map(t, n, f)
  local r = {}
  for i = 1, n do r[i] = f(t[i]) end
  return r
end
local function filter(t, n, f)
  local r, m = {}, 0
  for i = 1, n do
    if f(t[i]) then m = m + 1; r[m] = t[i] end
  end
  return r, m
end
local function counter()
  local c = 0
  return function() c = c + 1; return c end
end
local function compose(f, g) return function(x) return f(g(x)) end end
return function()
  local data = {}
  for i = 1, 500 do data[i] = i end
  local total = 0
  for round = 1, 20 do
    local k = round
    local r = map(data, 500, function(x) return x * k end)
    local f, m = filter(r, 500, function(x) return x > 250 * k end)
    local c = counter()
    for i = 1, m do c() end
    total = total + c()
    local h = compose(function(x) return x + k end, function(x) return x * 2 end)
    for i = 1, 200 do total = total + h(i) end
    local acc = 0
    local function addto(v) acc = acc + v end
    for i = 1, 200 do addto(i) end
    total = total + acc
  end
  return total
end
)lua";

// Derived objects find add through two __index steps, Derived then Base. v + d goes through the
// __add metamethod and allocates a new Vec on each of the 2,000 additions.
const char* const ObjectsScript = R"lua(
local Base = {}
Base.__index = Base
function Base.new(x) local o = setmetatable({}, Base); o.x = x; return o end
function Base:value() return self.x end
function Base:add(n) self.x = self.x + n; return self end
local Derived = setmetatable({}, {__index = Base})
Derived.__index = Derived
function Derived.new(x, y) local o = Base.new(x); setmetatable(o, Derived); o.y = y; return o end
function Derived:value() return Base.value(self) + self.y end
local Vec = {}
Vec.__index = Vec
function Vec.new(x, y) return setmetatable({x = x, y = y}, Vec) end
Vec.__add = function(a, b) return Vec.new(a.x + b.x, a.y + b.y) end
function Vec:dot(o) return self.x * o.x + self.y * o.y end
function Vec:len2() return self:dot(self) end
return function()
  local objs = {}
  for i = 1, 100 do
    if i < 50 then objs[i] = Base.new(i) else objs[i] = Derived.new(i, 1) end
  end
  local s = 0
  for r = 1, 40 do
    for i = 1, 100 do
      local o = objs[i]
      o:add(1)
      s = s + o:value()
    end
  end
  local v = Vec.new(0, 0)
  local d = Vec.new(1, 2)
  for i = 1, 2000 do
    v = v + d
    s = s + v:len2()
  end
  return s
end
)lua";

// Builds strings both ways: table.concat of pieces, and repeated concatenation that recopies the
// growing string.
const char* const StringBuildingScript = R"lua(
return function()
  local lines = {}
  for i = 1, 300 do
    lines[i] = string.format("%5d %-10s %8.2f", i, "name" .. i, i * 1.25)
  end
  local report = table.concat(lines, "\n")
  local s = ""
  for i = 1, 300 do s = s .. string.sub(report, i, i + 10) end
  local up = string.upper(report)
  local rep = string.rep("ab", 2000)
  local buf = {}
  for i = 1, 1000 do buf[i] = tostring(i) .. "," end
  local joined = table.concat(buf)
  local csv = ""
  for i = 1, 200 do csv = csv .. i .. ";" end
  return string.len(report) + string.len(s) + string.len(up) + string.len(rep) +
         string.len(joined) + string.len(csv)
end
)lua";

// 7919 shares no factor with 1000, so math.mod(i * 7919, 1000) for i = 1..1000 gives each of
// 0..999 once in scrambled order: i = 1 gives 919, i = 2 gives 838. table.sort therefore gets a
// full shuffle.
const char* const TablesScript = R"lua(
return function()
  local t = {}
  for i = 1, 1000 do t[i] = math.mod(i * 7919, 1000) end
  table.sort(t)
  local h = {}
  for i = 1, 1000 do h["k" .. t[i]] = i end
  local s = 0
  for k, v in pairs(h) do s = s + v end
  for i, v in ipairs(t) do s = s + v end
  local q = {}
  for i = 1, 300 do table.insert(q, i) end
  for i = 1, 300 do s = s + table.remove(q) end
  local m = {}
  for i = 1, 100 do
    local row = {}
    for j = 1, 20 do row[j] = i * j end
    m[i] = row
  end
  for i = 1, 100 do
    local row = m[i]
    for j = 1, 20 do s = s + row[j] end
  end
  local set = {}
  for i = 1, 500 do set[i * 3] = true end
  for i = 1, 1500 do if set[i] then s = s + 1 end end
  return s
end
)lua";

// The find loop restarts just after each match through pos, so it counts every key=value pair in
// the 30 copies. gsub with a function calls back into the script once for each word.
const char* const PatternScript = R"lua(
local para = "Contact alice@example.com or bob@test.com; size=12 colour=red mode=fast. " ..
             "The  quick   brown fox, the lazy dog; 42 apples and 7 pears!\n"
local text = string.rep(para, 30)
return function()
  local words, nw = {}, 0
  for w in string.gfind(text, "%a+") do
    nw = nw + 1
    local lw = string.lower(w)
    words[lw] = (words[lw] or 0) + 1
  end
  local swapped = string.gsub(text, "(%w+)@(%w+)%.com", "%2 at %1")
  local n, pos = 0, 1
  while true do
    local st, en, key, val = string.find(text, "(%w+)=(%w+)", pos)
    if not st then break end
    n = n + 1
    pos = en + 1
  end
  local squeezed = string.gsub(text, "%s+", " ")
  local capital = string.gsub(text, "(%a)(%a*)", function(a, b) return string.upper(a) .. b end)
  local trimmed = string.gsub("   padded   ", "^%s*(.-)%s*$", "%1")
  local digits = 0
  for d in string.gfind(text, "%d+") do digits = digits + tonumber(d) end
  return nw + n + string.len(swapped) + string.len(squeezed) + string.len(capital) +
         string.len(trimmed) + digits
end
)lua";

} // namespace

// Each capture registers RunScript under the name "RunScript/<label>" with the source as its
// argument, and reports times in milliseconds.
BENCHMARK_CAPTURE(RunScript, ArithLoop, ArithLoop)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunScript, FunctionCalls, FunctionCalls)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunScript, RecursiveFib, RecursiveFib)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunScript, StringConcat, StringConcat)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunScript, StringKeyTables, StringKeyTables)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunScript, ArrayTables, ArrayTables)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunScript, MethodCalls, MethodCalls)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunScript, Globals, Globals)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunScript, AllocationChurn, AllocationChurn)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunScript, PatternFindGsub, PatternFindGsub)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunScript, MixedScript, MixedScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunScript, ClosuresScript, ClosuresScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunScript, ObjectsScript, ObjectsScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunScript, StringBuildingScript, StringBuildingScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunScript, TablesScript, TablesScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunScript, PatternScript, PatternScript)->Unit(benchmark::kMillisecond);
// Defines main, which reads the benchmark flags and runs the registered benchmarks.
BENCHMARK_MAIN();
