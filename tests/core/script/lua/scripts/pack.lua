-- string.pack and string.unpack.
local function checkerror(msg, f, ...)
  local ok, err = pcall(f, unpack(arg))
  if ok then error("no error, expected: " .. msg, 2) end
  if not string.find(err, msg, 1, true) then error("error was: " .. err, 2) end
end

local function bytes(s)
  local out = {}
  for i = 1, string.len(s) do out[i] = string.format("%02X", string.byte(s, i)) end
  return table.concat(out, " ")
end
local function all(...) return arg end

-- pack: codes, byte orders, counts, fields
local packCases = {
  {"<hB", {1, true}, "01 00 01"},
  {">h", {1}, "00 01"},
  {"bc", {-1, 65}, "FF 41"},
  {"H", {70000}, "70 11"},
  {"i", {-2}, "FE FF FF FF"},
  {">l", {258}, "00 00 01 02"},
  {"I", {4294967297}, "01 00 00 00"},
  {"L", {-1}, "FF FF FF FF"},
  {"f", {1}, "00 00 80 3F"},
  {">d", {-2}, "C0 00 00 00 00 00 00 00"},
  {"n", {0.5}, "00 00 00 00 00 00 E0 3F"},
  {"b3", {1, 2, 3}, "01 02 03"},
  {"b0", {9}, "09"},
  {"B2", {false, true}, "00 01"},
  {"A", {"hi"}, "68 69"},
  {"z", {"ok"}, "6F 6B 00"},
  {"p", {"abc"}, "03 61 62 63"},
  {">P", {"ab"}, "00 02 61 62"},
  {"a", {"x"}, "01 00 00 00 78"},
  {"wA", {L"A"}, "41 00"},
  {">wz", {L"\x0416"}, "04 16 00 00"},
  {"wp", {L"ab"}, "02 61 00 62 00"},
  {"wA", {12}, "31 00 32 00"},
  {"@4:32A@", {"ab"}, "61 62 20 20"},
  {"@3A@", {"abcde"}, "61 62 63 64 65"},
  {"@2:7b@@3b@", {1, 2}, "01 07 02 07 07"},
  {"@4b", {1}, "01"},
  {" b, b ", {1, 2}, "01 02"},
  {"=h>h<h", {1, 1, 1}, "01 00 00 01 01 00"},
  {">3h", {1}, "00 01"},
  {"w", {}, ""},
}
for i, case in ipairs(packCases) do
  local got = bytes(string.pack(case[1], unpack(case[2])))
  if got ~= case[3] then error("pack case " .. i .. " (" .. case[1] .. "): " .. got) end
end
checkerror("bad code `y'", string.pack, "y", 1)
checkerror("expected a boolean", string.pack, "B", 1)
checkerror("number expected, got string", string.pack, "i", "x")
checkerror("wstring expected, got table", string.pack, "wA", {})
checkerror("string expected, got no value", string.pack, "z")

-- unpack: values, positions, short data
local r = all(string.unpack(string.pack("zi", "hi", 7), "zi"))
assert(r[1] == 8 and r[2] == "hi" and r[3] == 7 and r.n == 3)
r = all(string.unpack(string.pack("zi", "hi", 7), "zii"))
assert(r[1] == 8 and r[2] == "hi" and r[3] == 7 and r.n == 3)
r = all(string.unpack("abc", "A5"))
assert(r.n == 1 and r[1] == 1)
r = all(string.unpack("abcdef", "A2A3"))
assert(r[1] == 6 and r[2] == "ab" and r[3] == "cde")
r = all(string.unpack("\255\128\1\0", "bch"))
assert(r[1] == 5 and r[2] == 255 and r[3] == -128 and r[4] == 1)
r = all(string.unpack("\255\255\255\255\255\255", "iH"))
assert(r[2] == -1 and r[3] == 65535)
r = all(string.unpack("\255\255\255\255", "I"))
assert(r[2] == 4294967295)
r = all(string.unpack("\0\1\1\0", ">h<h"))
assert(r[2] == 1 and r[3] == 1)
r = all(string.unpack(string.pack("fdnB", 0.5, -1.25, 3, true), "fdnB"))
assert(r[2] == 0.5 and r[3] == -1.25 and r[4] == 3 and r[5] == true)
r = all(string.unpack("\3abcd", "pb"))
assert(r[1] == 6 and r[2] == "abc" and r[3] == 100)
r = all(string.unpack("\9ab", "p"))
assert(r.n == 1 and r[1] == 1)
r = all(string.unpack("\255\255\255\127ab", "a"))
assert(r.n == 1 and r[1] == 1)
r = all(string.unpack("\0\2\0a\0b", ">Pwz"))
assert(r.n == 2 and r[2] == "\0a")
r = all(string.unpack("no terminator", "z"))
assert(r.n == 1 and r[1] == 1)
r = all(string.unpack("xxab\0", "z", 3))
assert(r[1] == 6 and r[2] == "ab")
r = all(string.unpack("\1\2\3", "b2b2"))
assert(r.n == 4 and r[1] == 4 and r[2] == 1 and r[4] == 3)
r = all(string.unpack(string.pack("wA", L"hi"), "wA2"))
assert(r[1] == 5 and r[2] == L"hi")
r = all(string.unpack(string.pack(">wp", L"\x0416z"), ">wp"))
assert(r[2] == L"\x0416z")
r = all(string.unpack(string.pack("wz", L"ab"), "wz"))
assert(r[1] == 7 and r[2] == L"ab")
r = all(string.unpack("a\0b", "wz"))
assert(r.n == 1)
checkerror("bad code `@'", string.unpack, "abc", "@4")
checkerror("bad code `q'", string.unpack, "abc", "q")
