-- Base library.
local function checkerror(msg, f, ...)
  local ok, err = pcall(f, unpack(arg))
  if ok then error("no error, expected: " .. msg, 2) end
  if not string.find(err, msg, 1, true) then error("error was: " .. err, 2) end
end

assert(_G._G == _G and _VERSION == "Lua 5.0.2")
assert(type(_LOADED) == "table")

-- type, tostring, tonumber
assert(type(nil) == "nil" and type(1) == "number" and type("") == "string")
assert(type({}) == "table" and type(print) == "function" and type(L"") == "wstring")
checkerror("bad argument #1 to `type' (value expected)", function() type() end)
assert(tostring(nil) == "nil" and tostring(true) == "true" and tostring(12) == "12")
assert(tostring(1e15) == "1e+15" and tostring(0.1) == "0.1")
assert(string.find(tostring({}), "^table: "))
assert(string.find(tostring(print), "^function: "))
assert(tostring(setmetatable({}, {__tostring = function() return "custom" end})) == "custom")
assert(tonumber("10") == 10 and tonumber("  10  ") == 10 and tonumber("0x10") == nil and tonumber("1e2") == 100)
assert(tonumber("z") == nil and tonumber("") == nil and tonumber({}) == nil)
assert(tonumber("ff", 16) == 255 and tonumber("777", 8) == 511 and tonumber("zz", 36) == 1295)
assert(tonumber("8", 8) == nil and tonumber("1 ", 2) == 1)
checkerror("base out of range", tonumber, "1", 1)
checkerror("base out of range", tonumber, "1", 37)

-- a function called from C is named by the global that holds it
checkerror("bad argument #2 to `tonumber' (base out of range)", tonumber, "1", 1)
checkerror("bad argument #1 to `?' (string expected, got no value)", string.rep)
local function named() return tonumber("1", 1) end
checkerror("bad argument #2 to `tonumber' (base out of range)", named)

-- type errors name a field read with a computed key as `?'
local fields, key = {}, "x"
checkerror("attempt to call field `?' (a nil value)", function() fields[key]() end)
checkerror("attempt to index field `?' (a nil value)", function() return fields[key].y end)
checkerror("attempt to perform arithmetic on field `?' (a nil value)", function() return fields[key] + 1 end)
checkerror("attempt to concatenate field `?' (a nil value)", function() return fields[key] .. "" end)
checkerror("attempt to call field `?' (a nil value)", function() fields[1]() end)
checkerror("attempt to call field `x' (a nil value)", function() fields.x() end)
checkerror("attempt to call method `m' (a nil value)", function() fields:m() end)

-- metatables
local mt = {}
local t = setmetatable({}, mt)
assert(getmetatable(t) == mt)
mt.__metatable = "locked"
assert(getmetatable(t) == "locked")
checkerror("cannot change a protected metatable", setmetatable, t, {})
checkerror("nil or table expected", setmetatable, {}, 1)
checkerror("table expected, got number", setmetatable, 1, {})
assert(getmetatable("x") == string)

-- raw access, next, pairs, ipairs
local r = setmetatable({}, {__index = function() return "meta" end, __newindex = function() error("no") end})
assert(r.x == "meta" and rawget(r, "x") == nil)
rawset(r, "x", 1)
assert(r.x == 1 and rawequal(r, r) and not rawequal(r, {}))
local n = 0
for k, v in pairs({a = 1, b = 2, 3}) do n = n + v end
assert(n == 6)
local seq = {}
for i, v in ipairs({10, 20, nil, 40}) do seq[i] = v end
assert(seq[1] == 10 and seq[2] == 20 and seq[3] == nil and seq[4] == nil)
assert(next({}) == nil)
local k, v = next({5})
assert(k == 1 and v == 5)
checkerror("table expected, got no value", next)

-- unpack, assert, error levels, pcall and xpcall
local a, b, c = unpack({1, 2, 3})
assert(a == 1 and b == 2 and c == 3)
assert(select == nil)
assert(assert(1, "m") == 1)
checkerror("assertion failed!", assert, false)
checkerror("custom message", assert, nil, "custom message")
local ok, e = pcall(error, "plain", 0)
assert(not ok and e == "plain")
local function lvl1() error("at caller", 2) end
local function caller() lvl1() end
ok, e = pcall(caller)
assert(not ok and string.find(e, "^base.lua:%d+: at caller$") or string.find(e, ":%d+: at caller$"), e)
checkerror("bad argument #1 to `error' (value expected)", error)
ok, e = pcall(error, nil)
assert(not ok and e == nil)
local tbl = {}
ok, e = pcall(error, tbl)
assert(e == tbl)
ok, e = xpcall(function() error("inner") end, function(m) return "handled: " .. m end)
assert(not ok and string.find(e, "^handled: .*inner$"))
assert(select == nil and xpcall(function() return 1 end, print))

-- loadstring, environments
local f = loadstring("local a = 3 return a + 4")
assert(f() == 7)
local g, msg = loadstring("x = = 1", "=chunk")
assert(g == nil and string.find(msg, "^chunk:1: "))
local env = {y = 5}
local h = loadstring("return y")
setfenv(h, env)
assert(h() == 5 and getfenv(h) == env)
assert(getfenv(print) == _G and getfenv(0) == _G)
checkerror("`setfenv' cannot change environment of given function", setfenv, print, {})
checkerror("invalid level", getfenv, 50)
checkerror("level must be non-negative", getfenv, -1)
local function lost() return getfenv(2) end
local function tailcaller() return lost() end
checkerror("no function environment for tail call at level 2", tailcaller)
local fenced = loadstring("return 1")
setfenv(fenced, {__fenv = "hidden"})
assert(getfenv(fenced) == "hidden")
checkerror("`setfenv' cannot change a protected environment", setfenv, fenced, {})
local plain = loadstring("return 1")
setfenv(plain, setmetatable({}, {__fenv = "not a field"}))
assert(type(getfenv(plain)) == "table")

-- loadfile, dofile, require on a missing file
local lf, lmsg = loadfile("no/such/file.lua")
assert(lf == nil and string.find(lmsg, "^cannot read no/such/file.lua: "))
checkerror("cannot read no/such/file.lua", dofile, "no/such/file.lua")
LUA_PATH = "no/such/dir/?.lua"
checkerror("could not load package `nothing' from path `no/such/dir/?.lua'", require, "nothing")
_LOADED.present = "value"
assert(require("present") == "value")

-- collector interface
local count, threshold = gcinfo()
assert(type(count) == "number" and type(threshold) == "number")
collectgarbage()

-- stacks a deep recursion grew shrink again, on a running thread and on a
-- suspended one
local function depth(n) if n == 0 then return 0 end return 1 + depth(n - 1) end
local function settled()
  for i = 1, 12 do collectgarbage() end
  return gcinfo()
end
local before = settled()
assert(depth(1000) == 1000)
assert(settled() < before + 16, "the main stack kept its depth")
local deep = coroutine.create(function() depth(1000) coroutine.yield() end)
assert(coroutine.resume(deep))
assert(settled() < before + 16, "a suspended coroutine kept its depth")
assert(coroutine.resume(deep) and coroutine.status(deep) == "dead")

-- newproxy
local p1 = newproxy(true)
assert(type(p1) == "userdata" and type(getmetatable(p1)) == "table")
local p2 = newproxy(p1)
assert(getmetatable(p2) == getmetatable(p1))
assert(type(newproxy()) == "userdata")
checkerror("boolean or proxy expected", newproxy, {})

-- print's conversion rule
local saved = tostring
tostring = function() return {} end
checkerror("`tostring' must return a string to `print'", print, 1)
tostring = saved
