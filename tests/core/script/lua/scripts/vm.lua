-- The instruction loop: where its inline paths meet the general ones
-- (metamethods, coercions, errors), and the positions of errors raised
-- from every kind of instruction.
local function checkerror(msg, f, ...)
  local ok, err = pcall(f, unpack(arg))
  if ok then error("no error, expected: " .. msg, 2) end
  if not string.find(err, msg, 1, true) then error("error was: " .. err, 2) end
end

-- The line a function's error names, and the line that calls `line'.
local function errline(f, ...)
  local ok, err = pcall(f, unpack(arg))
  assert(not ok, "no error")
  local _, _, l = string.find(err, "^vm%.lua:(%d+):")
  return tonumber(l), err
end
local function line()
  local _, msg = pcall(error, "", 3)
  local _, _, l = string.find(msg, "^vm%.lua:(%d+):")
  return tonumber(l)
end

-- numbers as text: the same as "%.14g"
local samples = {0, 1, -1, 7, -42, 0.5, -0.5, 1 / 3, 2147483647, 2147483648, -2147483649, 4294967296,
                 99999999999999, -99999999999999, 1e14, -1e14, 123456789012345, 2 ^ 3, 9007199254740992,
                 1e100, -1e-100, 1e15, 3.25e-5, 1 / 0, -1 / 0}
for i = 1, table.getn(samples) do
  local n = samples[i]
  assert(tostring(n) == string.format("%.14g", n), n)
  assert("" .. n == string.format("%.14g", n), n)
end
for i = -1000, 1000, 7 do assert(tostring(i * 1234567) == string.format("%.14g", i * 1234567)) end
local negzero = -0
assert(tostring(negzero) == string.format("%.14g", negzero))
assert(tostring(0 / 0) == string.format("%.14g", 0 / 0))
assert(tostring(1e14) == "1e+14" and tostring(99999999999999) == "99999999999999" and tostring(-5) == "-5")

-- arithmetic: numbers, numeric strings, metamethods
assert(1 + 2 == 3 and 7 - 10 == -3 and 6 * 7 == 42 and 1 / 4 == 0.25 and -(-3) == 3)
assert("10" + 1 == 11 and 2 * "3" == 6 and -"2" == -2 and "1e1" / "2" == 5)
local V = {}
V.__add = function(a, b) return "add" end
V.__sub = function(a, b) return "sub" end
V.__div = function(a, b) return "div" end
local v = setmetatable({}, V)
assert(v + 1 == "add" and 1 - v == "sub" and v / v == "div")
checkerror("attempt to perform arithmetic on local `w' (a table value)", function() local w = v return w * 2 end)
checkerror("attempt to perform arithmetic on a nil value", function() return 1 + nil end)
assert((5 & 6) == 4 and (5 | 2) == 7 and (1 << 4) == 16 and (256 >> 4) == 16 and (6 ^ 5) == 3)

-- comparisons
assert(1 < 2 and not (2 < 1) and 2 <= 2 and not (3 <= 2) and 2 > 1 and 2 >= 2)
assert("a" < "b" and "a\0b" < "a\0c" and "abc" <= "abc" and not ("b" < "a"))
assert(1 ~= "1" and not (1 == "1") and nil == nil and false ~= nil and true == true)
local t1, t2 = {}, {}
assert(t1 == t1 and t1 ~= t2 and print == print and "x" .. "y" == "xy")
local E = {__eq = function() return true end, __lt = function() return true end, __le = function() return false end}
local e1, e2 = setmetatable({}, E), setmetatable({}, E)
assert(e1 == e2 and e1 < e2 and not (e1 <= e2) and e1 ~= {})
checkerror("attempt to compare number with table", function() return 1 < {} end)
checkerror("attempt to compare two nil values", function() return nil <= nil end)
checkerror("attempt to compare string with number", function() return "1" < 2 end)

-- tables: array and hash parts, metamethods beside raw slots
local a = {}
for i = 1, 100 do a[i] = i * 2 end
local sum = 0
for i = 1, 100 do sum = sum + a[i] end
assert(sum == 10100 and a[0] == nil and a[101] == nil and a[1.5] == nil and a[-1] == nil)
a[1.5], a[-1], a[0], a[2 ^ 40] = "f", "m", "z", "big"
assert(a[1.5] == "f" and a[-1] == "m" and a[0] == "z" and a[2 ^ 40] == "big" and a[3] == 6)
assert(a[0 / 0] == nil and a[-0] == "z")
checkerror("table index is NaN", function() a[0 / 0] = 1 end)
checkerror("table index is nil", function() a[nil] = 1 end)

-- "__index" answers only for absent or nil slots, in either part
local calls = 0
local I = setmetatable({1, nil, 3, x = 1}, {__index = function(t, k) calls = calls + 1; return k end})
assert(I[1] == 1 and I[2] == 2 and I[3] == 3 and I.x == 1 and I.y == "y" and calls == 2)

-- "__newindex" answers for absent keys and for slots left nil
local log = {}
local N = setmetatable({}, {__newindex = function(t, k, v) table.insert(log, k); rawset(t, k, v) end})
N.a = 1
N.a = 2
N.a = nil
N.a = 3
N[1] = "x"
N[1] = nil
N[1] = "y"
assert(table.concat(log, ",") == "a,a,1,1" and N.a == 3 and N[1] == "y")

-- a metatable gaining or losing an event after its absence was noticed
local M = {}
local obj = setmetatable({}, M)
assert(obj.missing == nil)
obj.fresh = 1
M.__index = function() return "late" end
M.__newindex = function(t, k, v) rawset(t, k, v .. "!") end
assert(obj.missing == "late")
obj.other = "v"
assert(rawget(obj, "other") == "v!" and obj.fresh == 1)
M.__index = nil
assert(obj.missing == nil)
M.__index = function() return "again" end
assert(obj.missing == "again")

-- globals, also through an environment with metamethods
gv = 1
gv = gv + 1
assert(gv == 2)
local env = setmetatable({}, {__index = _G, __newindex = function(t, k, v) rawset(t, k, v * 10) end})
local fenv = loadstring("newglobal = 4; return newglobal, gv")
setfenv(fenv, env)
local r1, r2 = fenv()
assert(r1 == 40 and r2 == 2 and newglobal == nil)

-- methods, on tables and through the per-type table of strings
local P = {}
P.__index = P
function P:get(d) return self.v + d end
local p = setmetatable({v = 1}, P)
assert(p:get(2) == 3 and ("ab"):rep(2) == "abab")
checkerror("attempt to call method `nope' (a nil value)", function() p:nope() end)

-- numeric loops: steps, conversions; the loop variable is the counter
local n = 0
for i = 1, 3 do n = n + i end
assert(n == 6)
n = 0
for i = 10, 1, -2.5 do n = n + 1 end
assert(n == 4)
n = 0
for i = 1, "3" do n = n + 1 end
assert(n == 3)
n = 0
for i = 1, 2, "0.5" do n = n + 1 end
assert(n == 3)
n = 0
for i = 1, 3 do n = n + i; i = 10 end
assert(n == 1)
checkerror("`for' limit must be a number", function() for i = 1, {} do end end)

-- calls: argument counts, results, varargs, deep and tail recursion
local function three(a, b, c) return c, b, a end
local x1, x2, x3, x4 = three(1, 2)
assert(x1 == nil and x2 == 2 and x3 == 1 and x4 == nil)
local function count(...) return arg.n end
assert(count() == 0 and count(nil, nil) == 2 and count(three(1, 2, 3)) == 3)
local function depth(k) if k == 0 then return 0 end return 1 + depth(k - 1) end
assert(depth(1000) == 1000)
local function loop(k) if k == 0 then return "done" end return loop(k - 1) end
assert(loop(5000) == "done")
local callable = setmetatable({}, {__call = function(self, a, b) return a + b end})
assert(callable(2, 3) == 5)
local function tailc() return callable(4, 5) end
assert(tailc() == 9)
local results = {three(three(1, 2, 3))}
assert(results[1] == 1 and results[3] == 3)

-- closures share their variables; coroutines yield across script calls
local function counter()
  local c = 0
  return function() c = c + 1; return c end, function() return c end
end
local inc, get = counter()
inc()
inc()
assert(get() == 2)
local co = coroutine.create(function(k)
  local function inner(j) return coroutine.yield(j * 2) + 1 end
  local r = inner(k)
  return r * 10
end)
local _, y1 = coroutine.resume(co, 5)
local _, y2 = coroutine.resume(co, 6)
assert(y1 == 10 and y2 == 70)

-- concatenation
local s = "a" .. 1 .. "b" .. 2.5
assert(s == "a1b2.5" and 1 .. "" == "1" and -0.5 .. "" == "-0.5")
local C = setmetatable({}, {__concat = function(a, b) return "cat" end})
assert(C .. "x" == "cat" and "x" .. C == "cat" and 1 .. C == "cat")
checkerror("attempt to concatenate local `tt' (a table value)", function() local tt = t1 return "x" .. tt end)

-- the position of an error from each kind of instruction
local L1, E1
L1, E1 = errline(function() return {} + 1 end), line()
assert(L1 == E1)
L1, E1 = errline(function() local q = "x" return q | 1 end), line()
assert(L1 == E1)
L1, E1 = errline(function() return -{} end), line()
assert(L1 == E1)
L1, E1 = errline(function() return 1 < {} end), line()
assert(L1 == E1)
L1, E1 = errline(function() return {} <= 1 end), line()
assert(L1 == E1)
L1, E1 = errline(function() return "x" .. {} end), line()
assert(L1 == E1)
L1, E1 = errline(function() local q return q.x end), line()
assert(L1 == E1)
L1, E1 = errline(function() return undefinedglobal.x end), line()
assert(L1 == E1)
L1, E1 = errline(function() local q q.x = 1 end), line()
assert(L1 == E1)
L1, E1 = errline(function() local q = {} q[nil] = 1 end), line()
assert(L1 == E1)
L1, E1 = errline(function() local q q() end), line()
assert(L1 == E1)
L1, E1 = errline(function() for i = 1, {} do end end), line()
assert(L1 == E1)
L1, E1 = errline(function() return string.rep() end), line()
assert(L1 == E1)
L1, E1 = errline(function() local q = {} q:nomethod() end), line()
assert(L1 == E1)
-- metamethods raising at level 2 name the instruction that ran them
local R = setmetatable({}, {__index = function() error("idx", 2) end,
                            __newindex = function() error("nidx", 2) end,
                            __add = function() error("add", 2) end,
                            __lt = function() error("lt", 2) end,
                            __concat = function() error("cat", 2) end,
                            __call = function() error("call", 2) end})
local L2, msg
L2, E1 = errline(function() return R.x end), line()
assert(L2 == E1)
L2, E1 = errline(function() R.x = 1 end), line()
assert(L2 == E1)
L2, E1 = errline(function() return R + 1 end), line()
assert(L2 == E1)
L2, E1 = errline(function() return R < R end), line()
assert(L2 == E1)
L2, E1 = errline(function() return R .. "" end), line()
assert(L2 == E1)
L2, E1 = errline(function() local z = R() return z end), line()
assert(L2 == E1)
L2, E1 = errline(function() for k in function() error("iter", 2) end do end end), line()
assert(L2 == E1)
-- after a metamethod has run, a later error still has its own line
local later = function()
  local ok = pcall(function() return R.x end)
  local q = nil
  return q.field
end
L1, msg = errline(later)
assert(string.find(msg, "attempt to index local `q' (a nil value)", 1, true))
assert(L1 == line() - 4)
