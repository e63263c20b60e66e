-- Table library.
local function checkerror(msg, f, ...)
  local ok, err = pcall(f, unpack(arg))
  if ok then error("no error, expected: " .. msg, 2) end
  if not string.find(err, msg, 1, true) then error("error was: " .. err, 2) end
end

-- getn, setn and the "n" field
assert(table.getn({1, 2, 3}) == 3 and table.getn({}) == 0 and table.getn({n = 7}) == 7)
assert(table.getn({1, 2, nil, 4}) == 2)
assert(table.getn({n = "5"}) == 5 and table.getn({1, 2, n = "x"}) == 2)
local t = {1, 2, 3}
table.setn(t, 10)
assert(table.getn(t) == 10)
local withN = {n = 2}
table.setn(withN, 5)
assert(withN.n == 5)
checkerror("table expected, got number", table.getn, 1)

-- insert and remove
t = {1, 2, 3}
table.insert(t, 4)
table.insert(t, 1, 0)
assert(table.concat(t, ",") == "0,1,2,3,4")
assert(table.remove(t) == 4 and table.remove(t, 1) == 0)
assert(table.concat(t, ",") == "1,2,3" and table.getn(t) == 3)
assert(table.remove({}) == nil)
local sparse = {}
table.insert(sparse, 3, "x")
assert(sparse[3] == "x" and table.getn(sparse) == 3)

-- concat
assert(table.concat({}) == "" and table.concat({1, "a", 2.5}) == "1a2.5")
assert(table.concat({"a", "b", "c"}, ", ", 2) == "b, c" and table.concat({"a", "b"}, "-", 3) == "")
local big = {}
for i = 1, 1000 do big[i] = "item" .. i end
local joined = table.concat(big, ";")
assert(string.len(joined) > 5000 and string.sub(joined, -8) == "item1000")
checkerror("table contains non-strings", table.concat, {1, {}, 3})

-- foreach, foreachi
local sum = 0
table.foreachi({10, 20, 30}, function(i, v) sum = sum + i * v end)
assert(sum == 140)
assert(table.foreachi({5, 6}, function(i, v) if v == 6 then return "found" end end) == "found")
local keys = 0
table.foreach({a = 1, b = 2}, function(k, v) keys = keys + v end)
assert(keys == 3)

-- sort
local function sorted(list, comp)
  table.sort(list, comp)
  return table.concat(list, ",")
end
assert(sorted({5, 2, 8, 1, 9, 3}) == "1,2,3,5,8,9")
assert(sorted({"pear", "apple", "fig"}) == "apple,fig,pear")
assert(sorted({3, 1, 2}, function(a, b) return a > b end) == "3,2,1")
assert(sorted({}) == "" and sorted({1}) == "1" and sorted({2, 1}) == "1,2")
local many = {}
for i = 1, 500 do many[i] = math.mod(i * 7919, 1009) end
table.sort(many)
for i = 2, 500 do assert(many[i - 1] <= many[i]) end
local equal = {}
for i = 1, 100 do equal[i] = 5 end
table.sort(equal)
checkerror("invalid order function for sorting", table.sort, {5, 4, 3, 2, 1, 6, 7, 8, 9, 10, 11, 12},
  function(a, b) return true end)
checkerror("attempt to compare", table.sort, {1, "x", 2})
checkerror("table expected, got nil", table.sort, nil)
checkerror("table overflow", table.insert, {n = 1e300}, 1)
assert(ipairs({}, 1e300) == nil)
