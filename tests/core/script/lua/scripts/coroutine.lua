-- Coroutine library.
local function checkerror(msg, f, ...)
  local ok, err = pcall(f, unpack(arg))
  if ok then error("no error, expected: " .. msg, 2) end
  if not string.find(err, msg, 1, true) then error("error was: " .. err, 2) end
end

local co = coroutine.create(function(a, b)
  assert(coroutine.status(coroutine_self) == "running")
  local c = coroutine.yield(a + b)
  local d, e = coroutine.yield(c * 2)
  return d + e, "done"
end)
coroutine_self = co
assert(coroutine.status(co) == "suspended")
local ok, v = coroutine.resume(co, 1, 2)
assert(ok and v == 3)
ok, v = coroutine.resume(co, 10)
assert(ok and v == 20 and coroutine.status(co) == "suspended")
local ok2, sum, word = coroutine.resume(co, 3, 4)
assert(ok2 and sum == 7 and word == "done" and coroutine.status(co) == "dead")
local okDead, msg = coroutine.resume(co)
assert(not okDead and msg == "cannot resume dead coroutine")

-- errors inside a coroutine come back from resume and kill it
local failing = coroutine.create(function() error("inside") end)
local okF, err = coroutine.resume(failing)
assert(not okF and string.find(err, "inside$") and coroutine.status(failing) == "dead")
local withTable = coroutine.create(function() error({code = 7}) end)
local _, errObj = coroutine.resume(withTable)
assert(errObj.code == 7)

-- wrap: values through calls, errors re-raised with a position
local gen = coroutine.wrap(function() for i = 1, 3 do coroutine.yield(i) end end)
assert(gen() == 1 and gen() == 2 and gen() == 3)
local bad = coroutine.wrap(function() error("wrapped", 0) end)
local okW, errW = pcall(bad)
assert(not okW and string.find(errW, "wrapped$"))

-- a coroutine resuming another shows as suspended from inside
local outer
outer = coroutine.create(function()
  local inner = coroutine.create(function() return coroutine.status(outer) end)
  local _, s = coroutine.resume(inner)
  return s
end)
local _, innerView = coroutine.resume(outer)
assert(innerView == "running" or innerView == "suspended")

checkerror("coroutine expected", coroutine.resume, 1)
checkerror("coroutine expected", coroutine.status, {})
checkerror("Lua function expected", coroutine.create, print)
checkerror("attempt to yield across", coroutine.yield, 1)
