-- Math library.
local function checkerror(msg, f, ...)
  local ok, err = pcall(f, unpack(arg))
  if ok then error("no error, expected: " .. msg, 2) end
  if not string.find(err, msg, 1, true) then error("error was: " .. err, 2) end
end

local function near(a, b) return math.abs(a - b) < 1e-9 end
assert(math.abs(-3) == 3 and math.floor(-2.5) == -3 and math.ceil(2.1) == 3)
assert(near(math.sin(math.pi / 2), 1) and near(math.cos(0), 1) and near(math.tan(0), 0))
assert(near(math.asin(1), math.pi / 2) and near(math.acos(1), 0) and near(math.atan(1), math.pi / 4))
assert(near(math.atan2(1, 1), math.pi / 4) and near(math.pi, 3.1415926535898))
assert(math.mod(7, 3) == 1 and math.mod(-7, 3) == -1 and math.sqrt(16) == 4)
assert(math.min(3, 1, 2) == 1 and math.max(3, 1, 2) == 3 and math.min(5) == 5)
assert(near(math.log(math.exp(2)), 2) and math.log10(1000) == 3 and math.pow(2, 10) == 1024)
assert(near(math.deg(math.pi), 180) and near(math.rad(180), math.pi))
local m, e = math.frexp(8)
assert(m == 0.5 and e == 4 and math.ldexp(0.5, 4) == 8)
checkerror("number expected, got string", math.floor, "x")
checkerror("number expected, got no value", math.max)

-- ^ on numbers is exclusive or; on numeric strings it calls the global __pow
assert(2 ^ 3 == 1 and 6 ^ 3 == 5)
assert("2" ^ 3 == 8)

-- random: the runtime's own 15-bit generator
math.randomseed(1)
local first = {}
for i = 1, 3 do first[i] = math.random(1000) end
math.randomseed(1)
for i = 1, 3 do assert(math.random(1000) == first[i]) end
for i = 1, 200 do
  local r = math.random()
  assert(r >= 0 and r < 1)
  local n = math.random(3, 5)
  assert(n >= 3 and n <= 5 and math.floor(n) == n)
end
checkerror("interval is empty", math.random, 0)
checkerror("interval is empty", math.random, 5, 3)
checkerror("wrong number of arguments", math.random, 1, 2, 3)
