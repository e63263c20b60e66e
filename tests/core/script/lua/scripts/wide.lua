-- Wide strings in the libraries.
local function checkerror(msg, f, ...)
  local ok, err = pcall(f, unpack(arg))
  if ok then error("no error, expected: " .. msg, 2) end
  if not string.find(err, msg, 1, true) then error("error was: " .. err, 2) end
end

-- towstring
assert(towstring(12) == L"12" and towstring(L"x") == L"x" and towstring(0.5) == L"0.5")
assert(towstring(nil) == "nil" and type(towstring(nil)) == "string")
assert(towstring("abc") == L"abc" and towstring("") == L"")
-- engine text is UTF-8: two bytes become one unit, four bytes a surrogate pair
assert(towstring("\195\169") == L"\x00e9")
assert(towstring("\226\130\172") == L"\x20ac")
assert(towstring("\240\159\152\128") == L"\xd83d\xde00")
assert(towstring("a\255b") == L"a\xfffdb")
assert(string.find(tostring(towstring({})), "^table: "))
assert(string.find(tostring(towstring(print)), "^function: "))
checkerror("value expected", towstring, true)
checkerror("value expected", towstring)

-- tostring of a wide string gives UTF-8 text
assert(tostring(L"abc") == "abc" and tostring(L"") == "")
assert(tostring(L"\x00e9") == "\195\169" and tostring(L"\xd83d\xde00") == "\240\159\152\128")
assert(tostring(L"\xd800") == "\239\191\189")
assert(tostring(towstring("h\195\169llo")) == "h\195\169llo")

-- tonumber with wide strings
assert(tonumber(L"12") == 12 and tonumber(L"-12.5") == -12.5 and tonumber(L"1e3") == 1000)
assert(tonumber(L"x") == nil)
assert(tonumber("ff", 16) == 255 and tonumber(L"ff", 16) == 255 and tonumber(L"101", 2) == 5)
assert(tonumber(towstring(string.rep("1", 100)), 2) == nil)
assert(tonumber(L"\x0131", 16) == 1)

-- wide strings count as strings for the string checks
assert(string.format("%Q", L"") == 'L""')
checkerror("string expected, got wstring", string.len, L"abc")
checkerror("attempt to concatenate", table.concat, {L"a", "b"})

-- print writes narrow and wide text as UTF-8
print("narrow", L"wide \x00e9", 1)

-- per-type metatables
assert(getmetatable(1) ~= nil and getmetatable(L"") ~= nil and getmetatable(true) ~= nil)
assert(getmetatable("") == string and getmetatable(print) ~= nil)

-- a wide error message is raised unchanged, without a narrow position
local okE, errE = pcall(error, L"wide message")
assert(not okE and errE == L"wide message")
local wrapped = coroutine.wrap(function() error(L"from a coroutine") end)
okE, errE = pcall(wrapped)
assert(not okE and errE == L"from a coroutine")
