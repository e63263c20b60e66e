-- Nested C calls: every way a script re-enters the runtime from C, nested
-- ever deeper and across coroutines, ends in an error the script catches
-- before the C stack runs out, and the state goes on.

-- Calls f through `via` (a way back into the runtime through C) ever
-- deeper, in a new coroutine every 190 levels, until a call fails; answers
-- that error. When given, leaf runs at every level past the first
-- coroutine's (where the deepest are) and must fail with leafmsg, or, at
-- the very deepest, find no room for its own call.
local function nestings(via, leaf, leafmsg)
  local depth = 2000
  local nest
  local leafErrors = 0
  local function inner(k, n)
    if leaf and n < depth then
      local ok, err = pcall(leaf)
      assert(not ok)
      if string.find(err, leafmsg, 1, true) then
        leafErrors = leafErrors + 1
      elseif not string.find(err, "C stack overflow", 1, true) then
        error("leaf error was: " .. err)
      end
    end
    if k == 0 then return nest(n - 1) end
    via(function() inner(k - 1, n) end)
  end
  nest = function(n)
    if n <= 0 then return end
    coroutine.wrap(function() inner(190, n) end)()
  end
  local ok, err = pcall(nest, depth)
  assert(not ok, "no error")
  assert(not leaf or leafErrors > 0, "the leaf never ran")
  return err
end

local function rethrow(ok, err)
  if not ok then error(err, 0) end
end

local function withmeta(event, f)
  local mt = {}
  mt[event] = function() f() return true end
  return setmetatable({}, mt), setmetatable({}, mt)
end

local recorded
local function alert(msg) recorded = recorded or msg end

local function loaderror(source, name)
  local f, msg = loadstring(source, name)
  error(f and "loaded" or msg, 0)
end

local deepParens = "return " .. string.rep("(", 300) .. "1" .. string.rep(")", 300)
local deepTables = "return " .. string.rep("{", 300) .. string.rep("}", 300)
local deepFunctions = string.rep("function f() ", 300) .. string.rep("end ", 300)
local deepBlocks = string.rep("do ", 300) .. string.rep("end ", 300)
local longSubject = string.rep("a", 400)
local deepPattern = string.rep("a?", 400)

-- A precompiled chunk of functions nested `levels` deep below its main
-- one, each holding the next and returning. Fields as string.dump writes
-- them: the header, then per function no source, line 0, no upvalues,
-- parameters or varargs, two registers, no line, local, upvalue name or
-- constant, its functions and its code.
local function nestedChunk(levels)
  local empty = string.dump(function() end)
  local header, ret = string.sub(empty, 1, 22), string.sub(empty, -4)
  local zero, one = "\0\0\0\0", "\1\0\0\0"
  local fields = zero .. zero .. "\0\0\0\2" .. zero .. zero .. zero .. zero
  return header .. string.rep(fields .. one, levels) .. fields .. zero ..
         string.rep(one .. ret, levels + 1)
end
assert(loadstring(nestedChunk(200), "=nested"))
local deepChunk = nestedChunk(300)

local cases = {
  {"pcall", function(f) rethrow(pcall(f)) end},
  {"sort", function(f) table.sort({2, 1}, function(a, b) f() return a < b end) end},
  {"tostring", function(f)
    tostring(setmetatable({}, {__tostring = function() f() return "" end}))
  end},
  {"gsub", function(f) string.gsub("x", "x", function() f() end) end},
  {"foreach", function(f) table.foreach({1}, function() f() end) end},
  {"__index", function(f) local a = withmeta("__index", f) local _ = a.x end},
  {"__newindex", function(f) local a = withmeta("__newindex", f) a.x = 1 end},
  {"__concat", function(f) local a = withmeta("__concat", f) local _ = a .. "x" end},
  {"__eq", function(f) local a, b = withmeta("__eq", f) local _ = a == b end},
  {"__lt", function(f) local a, b = withmeta("__lt", f) local _ = a < b end},
  {"__le", function(f) local a, b = withmeta("__le", f) local _ = a <= b end},
  {"__add", function(f) local a = withmeta("__add", f) local _ = a + 1 end},
  {"__unm", function(f) local a = withmeta("__unm", f) local _ = -a end},
  -- A finalizer's error goes to _ALERT; where the finalizer itself finds
  -- no room, neither does _ALERT, and the finalizer is simply not run.
  {"__gc", function(f)
    local ran = false
    local p = newproxy(true)
    getmetatable(p).__gc = function() ran = true f() end
    p = nil
    collectgarbage()
    if recorded then error(recorded, 0) end
    if not ran then error("C stack overflow: the finalizer was not run", 0) end
  end},
  -- The recursions of the parser, the pattern matcher and the loader of
  -- precompiled chunks, run at every depth the calls above reach.
  {"parser parentheses", nil, function() loaderror(deepParens) end,
   "too many syntax levels"},
  {"parser tables", nil, function() loaderror(deepTables) end,
   "too many syntax levels"},
  {"parser functions", nil, function() loaderror(deepFunctions) end,
   "too many syntax levels"},
  {"parser blocks", nil, function() loaderror(deepBlocks) end,
   "too many syntax levels"},
  {"pattern", nil, function() string.find(longSubject, deepPattern) end, "pattern too complex"},
  {"precompiled functions", nil, function() loaderror(deepChunk, "=nested") end,
   "bad code in nested"},
}

local oldAlert = _ALERT
_ALERT = alert
for _, case in ipairs(cases) do
  local name, via, leaf, leafmsg = case[1], case[2], case[3], case[4]
  recorded = nil
  local err = nestings(via or function(f) rethrow(pcall(f)) end, leaf, leafmsg)
  if not string.find(err, "C stack overflow", 1, true) then
    error(name .. ": error was: " .. tostring(err))
  end
  -- The state goes on: calls nest again from the top.
  assert(pcall(function() return table.concat({1, 2}, " ") end))
end
_ALERT = oldAlert

-- Resumes nested among protected calls, each failure caught at its own
-- level: the whole runs to its end.
local caught
local inner
local function nest(n)
  if n <= 0 then return end
  coroutine.resume(coroutine.create(function() inner(190, n) end))
end
inner = function(k, n)
  if k == 0 then return nest(n - 1) end
  local ok, err = pcall(inner, k - 1, n)
  if not ok then caught = caught or err end
end
nest(2000)
assert(string.find(caught, "C stack overflow", 1, true), caught)
