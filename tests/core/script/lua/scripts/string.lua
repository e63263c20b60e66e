-- String library: byte functions, patterns, gsub, format.
local function checkerror(msg, f, ...)
  local ok, err = pcall(f, unpack(arg))
  if ok then error("no error, expected: " .. msg, 2) end
  if not string.find(err, msg, 1, true) then error("error was: " .. err, 2) end
end

-- len, sub, upper, lower, rep, byte, char
assert(string.len("") == 0 and string.len("a\0b") == 3)
assert(string.sub("hello", 2, 4) == "ell" and string.sub("hello", -3) == "llo")
assert(string.sub("hello", 0) == "hello" and string.sub("hello", 4, 2) == "")
assert(string.sub("hello", -100, 100) == "hello" and string.sub("hello", 6) == "")
assert(string.sub("hello", -2^63, 2^63) == "hello" and string.byte("hello", -2^63) == nil)
assert(string.upper("aBc1") == "ABC1" and string.lower("AbC") == "abc")
assert(string.rep("ab", 3) == "ababab" and string.rep("x", 0) == "" and string.rep("x", -1) == "")
assert(string.rep("x", -1e300) == "")
assert(string.byte("A") == 65 and string.byte("abc", -1) == 99 and string.byte("abc", 10) == nil)
assert(string.char(72, 105) == "Hi" and string.char() == "")
checkerror("invalid value", string.char, 256)
checkerror("string expected, got table", string.len, {})
assert(string.len(12) == 2)
assert(("x"):rep(3) == "xxx")

-- find: plain and patterns, init, anchors
local function f(...) return table.concat(arg, ",", 1, arg.n) end
assert(f(string.find("hello world", "wor")) == "7,9")
assert(f(string.find("hello", "l", 1, true)) == "3,3")
assert(f(string.find("a.b", ".", 1, true)) == "2,2")
assert(f(string.find("hello", "")) == "1,0" and f(string.find("hello", "", 10)) == "6,5")
assert(f(string.find("hello", "l", -2)) == "4,4")
assert(string.find("hello", "^e") == nil and f(string.find("hello", "^h")) == "1,1")
assert(f(string.find("hello", "o$")) == "5,5" and string.find("hello", "l$") == nil)
assert(f(string.find("a$b", "$b")) == "2,3")
assert(f(string.find("key = value", "(%w+)%s*=%s*(%w+)")) == "1,11,key,value")
assert(f(string.find("abc", "()b()")) == "2,2,2,3")

-- classes, sets, repetitions
assert(f(string.find("  x1_", "%a%d")) == "3,4")
assert(f(string.find("abc123", "%d+")) == "4,6" and f(string.find("abc", "%D+")) == "1,3")
assert(f(string.find("a,b;c", "[,;]")) == "2,2" and f(string.find("abc", "[^ab]")) == "3,3")
assert(f(string.find("x-y", "[a%-z]")) == "2,2" and f(string.find("]", "[]]")) == "1,1")
assert(f(string.find("Hello", "[A-Z][a-z]*")) == "1,5")
assert(f(string.find("aaa", "a-")) == "1,0" and f(string.find("aaab", "a-b")) == "1,4")
assert(f(string.find("color colour", "colou?r", 2)) == "7,12")
assert(f(string.find("\0a", "%z")) == "1,1" and f(string.find("a.b", "%p")) == "2,2")
assert(f(string.find(" \t\n", "%s+")) == "1,3" and f(string.find("aB", "%u")) == "2,2")
assert(f(string.find("x\1", "%c")) == "2,2" and f(string.find("fF9g", "%x+")) == "1,3")
assert(f(string.find("a_1", "%W")) == "2,2" and f(string.find("ab", "%l%l")) == "1,2")

-- balanced matches and back-references
assert(f(string.find("f(a(b)c) d", "%b()")) == "2,8")
assert(string.find("f(a(b c", "%b()") == nil)
assert(f(string.find("say 'hi' now", "(['\"])(.-)%1")) == "5,8,',hi")
assert(f(string.find("abcabc", "(abc)%1")) == "1,6,abc")

-- malformed patterns
checkerror("malformed pattern (ends with `%')", string.find, "a", "%")
checkerror("malformed pattern (missing `]')", string.find, "a", "[a")
checkerror("unbalanced pattern", string.find, "a", "%b(")
checkerror("invalid capture index", string.find, "a", "%1")
checkerror("invalid pattern capture", string.find, "a", "%a)")
checkerror("unfinished capture", string.find, "a", "(a")
checkerror("too many captures", string.find, string.rep("a", 40), string.rep("(a)", 33))

-- frontiers: the character before outside the set, the one after inside;
-- the subject's ends read as zeros
assert(f(string.find("THE (quick) fox", "%f[%a]%a+")) == "1,3")
local framed, count = string.gsub("THE (quick) fox", "%f[%a]%a+", "x")
assert(framed == "x (x) x" and count == 3)
assert(f(string.find("abc", "%f[%z]")) == "4,3" and f(string.find("abc", "%f[%l]")) == "1,0")
assert(string.find("aa", "a%f[a]") == nil and f(string.find("[x]", "%f[%[]")) == "1,0")
checkerror("missing `[' after `%f' in pattern", string.find, "a", "%fa")

-- backtracking depth is bounded
checkerror("pattern too complex", string.find, string.rep("a", 100000), string.rep("a?", 100000))
assert(f(string.find(string.rep("a", 150), string.rep("a?", 150) .. "$")) == "1,150")

-- gfind
local words = {}
for w in string.gfind("one two  three", "%a+") do table.insert(words, w) end
assert(table.concat(words, "|") == "one|two|three")
local pairsFound = {}
for k, v in string.gfind("a=1, b=2", "(%w+)=(%w+)") do pairsFound[k] = v end
assert(pairsFound.a == "1" and pairsFound.b == "2")
local empties = 0
for e in string.gfind("abc", "x*") do empties = empties + 1 end
assert(empties == 4)

-- gsub with strings, functions, tables of captures, limits and anchors
local function g(...) return table.concat(arg, ",", 1, arg.n) end
assert(g(string.gsub("hello world", "o", "0")) == "hell0 w0rld,2")
assert(g(string.gsub("hello world", "(%w+)", "<%1>")) == "<hello> <world>,2")
assert(g(string.gsub("hello", "", "-")) == "-h-e-l-l-o-,6")
checkerror("invalid capture index", string.gsub, "abc", "%w", "%0")
checkerror("invalid capture index", string.gsub, "abc", "%w", "%1")
assert(g(string.gsub("abc", "b", "%%")) == "a%c,1")
assert(g(string.gsub("abc", "%w", "x", 2)) == "xxc,2")
assert(g(string.gsub("aaa", "^a", "b")) == "baa,1")
assert(g(string.gsub("x = 1, y = 2", "(%w+) = (%w+)", "%2 = %1")) == "1 = x, 2 = y,2")
assert(g(string.gsub("abc", "%w", function(c) return string.upper(c) .. "." end)) == "A.B.C.,3")
assert(g(string.gsub("abc", "%w", function(c) if c == "b" then return nil end return c end)) == "ac,3")
assert(g(string.gsub("abc", "(a)(b)", function(x, y) return y .. x end)) == "bac,1")
assert(g(string.gsub("a(b)c", "%b()", "")) == "ac,1")
checkerror("string or function expected", string.gsub, "a", "a")
checkerror("string or function expected", string.gsub, "a", "a", {})
checkerror("invalid capture index", string.gsub, "abc", "(a)", "%2")
assert(g(string.gsub("abc", "b", 5)) == "a5c,1" and g(string.gsub("abc", "(b)", "[%1%%x]")) == "a[b%x]c,1")
assert(g(string.gsub("abc", "(b)", "%")) == "a%c,1")
assert(string.gsub(string.rep("ab", 5000), "b", "c") == string.rep("ac", 5000))

-- scanning skips places no match can start at, yet raises and limits as a
-- full scan does: a malformed rest is found only where the first item
-- matches, too many captures and too deep nesting fail everywhere
assert(g(string.gsub("abc", "x%", "y")) == "abc,0" and g(string.gsub("abc", "x%", "y", 0)) == "abc,0")
checkerror("malformed pattern (ends with `%')", string.gsub, "axc", "x%", "y")
assert(string.find("abc", "x[") == nil)
checkerror("malformed pattern (missing `]')", string.find, "abxc", "x[")
checkerror("too many captures", string.find, "abc", string.rep("(", 33) .. "x")
assert(string.find("abc", string.rep("(", 32) .. "x") == nil)
checkerror("unfinished capture", string.find, "abx", string.rep("(", 32) .. "x")
local as = string.rep("a", 300)
assert(f(string.find(as, string.rep("a?", 198) .. "a*")) == "1,300")
assert(f(string.find(as .. "b", string.rep("a?", 198) .. "a*b")) == "1,301")
assert(f(string.find(as .. "b", string.rep("a?", 198) .. "a-b")) == "1,301")
checkerror("pattern too complex", string.find, as, string.rep("a?", 199) .. "a*")
checkerror("pattern too complex", string.find, as .. "b", string.rep("a?", 199) .. "a*b")
checkerror("pattern too complex", string.find, as .. "b", string.rep("a?", 199) .. "a-b")
-- captures opened or closed before the required character count as depth too
local st, en, cap = string.find(as .. "b", string.rep("a?", 196) .. "(a*)b")
assert(st == 1 and en == 301 and cap == string.rep("a", 104))
assert(f(string.find(as .. "b", string.rep("a?", 196) .. "a*(b)")) == "1,301,b")
checkerror("pattern too complex", string.find, as .. "b", string.rep("a?", 197) .. "(a*)b")
checkerror("pattern too complex", string.find, as .. "b", string.rep("a?", 197) .. "a*(b)")
checkerror("invalid pattern capture", string.find, "aab", "a*)b")
checkerror("invalid pattern capture", string.find, "aab", "(a*))b")
checkerror("too many captures", string.find, "aab", string.rep("(", 31) .. "a*((b")
assert(f(string.find("x = 1; key=value", "(%w+)=(%w+)")) == "8,16,key,value")
assert(f(string.find("  [ab]c", "[%[]")) == "3,3" and f(string.find("a.b", "%.")) == "2,2")
assert(f(string.find("aaab", "aab", 1, true)) == "2,4" and string.find("abc", "bcd", 1, true) == nil)
assert(f(string.find("abc", "c", 3, true)) == "3,3" and f(string.find("abc", "abc", 1, true)) == "1,3")

-- methods through the string type's metatable
local s = "Text"
assert(s:lower() == "text" and s:len() == 4 and ("%d"):format(5) == "5")

-- format
assert(string.format("%d|%5d|%-5d|%05d", 42, 42, 42, 42) == "42|   42|42   |00042")
assert(string.format("%x %X %o %c", 255, 255, 8, 65) == "ff FF 10 A")
assert(string.format("%.3f %e %g %G", 3.14159, 1000, 0.0001, 1e20) == "3.142 1.000000e+03 0.0001 1E+20")
assert(string.format("%s|%10s|%-4s|%.2s", "x", "right", "l", "abc") == "x|     right|l   |ab")
assert(string.format("%5.1s|", "abc") == "    a|")
assert(string.format("100%%") == "100%" and string.format("%s", 12) == "12")
local long = string.rep("z", 150) .. "\0end"
assert(string.format("%s", long) == long)
assert(string.format("%q", 'he said "hi"\n\\ok\0') == '"he said \\"hi\\"\\\n\\\\ok\\000"')
assert(string.format("%q", "tab\there\r") == '"tab\there\r"')
checkerror("invalid option to `format'", string.format, "%y", 1)
checkerror("invalid format (width or precision too long)", string.format, "%100d", 1)
checkerror("invalid format (width or precision too long)", string.format, "%.123f", 1)
checkerror("invalid format string to `format'", string.format, "%-----------------------d", 1)
checkerror("invalid format string to `format'", string.format, "%-------------99.99d", 1)
assert(string.format("%------------99.99d", 1) == string.rep("0", 98) .. "1")
assert(string.format("%-+ #0-+ #0-+ 5d|", 1) == "+1   |")
checkerror("obsolete option (d$) to `format'", string.format, "%1$d", 1)
checkerror("number expected, got string", string.format, "%d", "x")
checkerror("number expected, got no value", string.format, "%d")
checkerror("invalid option to `format'", string.format, "%")

-- extended options
assert(string.format("%B %B", true, nil) == "true false")
assert(string.format("%5B|%B", false, true) == "false|true")
checkerror("boolean expected, got number", string.format, "%B", 0)
assert(string.format("%bw%bd", 258, -1) == "\2\1\255\255\255\255")
assert(string.format("%bb%bb", 65, 321) == "AA")
assert(string.format("%bd", 2.9) == "\2\0\0\0" and string.format("%bd", -2.9) == "\254\255\255\255")
assert(string.format("%bf", 1) == "\0\0\128\63")
assert(string.format("%bF", -2) == "\0\0\0\0\0\0\0\192")
assert(string.format("%bz|", 5) == "|")
assert(string.format("%Q", "a\tb\200") == '"a\\tb\\xc8"')
assert(string.format("%Q", "\7\8\11\12\13\"\\\1~") == '"\\a\\b\\v\\f\\r\\"\\\\\\x01~"')
assert(string.format("%Q", 1.5) == '"1.5"')
assert(string.format("%Q", L"A\x0416") == 'L"A\\x0416"')
assert(string.format("%Q", L"\n") == 'L"\\n"')
checkerror("string expected, got table", string.format, "%Q", {})

-- lualex
assert(string.lualex("a\\x41b\\65c", 0) == "aAbAc")
assert(string.lualex("a\\x41b\\65c", 1) == "a\0\27\4A\0c\0")
assert(string.lualex("\\n\\t\\a\\b\\f\\r\\v", 0) == "\n\t\a\b\f\r\v")
assert(string.lualex("\\xg", 0) == "xg" and string.lualex("\\x", 0) == "x")
assert(string.lualex("\\q\\\\\\\"", 0) == "q\\\"")
assert(string.lualex("end\\", 0) == "end\0")
assert(string.lualex("\\300\\1234", 0) == "\44" .. "\123" .. "4")
assert(string.lualex("\\xfFz", 0) == "\255z" and string.lualex("\\x123", 0) == "\18" .. "3")
assert(string.lualex("", 1) == "" and string.lualex("\200", 1) == "\200\0")
checkerror("number expected, got no value", string.lualex, "x")

-- dump: a function without upvalues loads back from its bytes
local dumped = string.dump(function(a) return a * 2, L"w" end)
local back, wide = loadstring(dumped)(21)
assert(back == 42 and wide == L"w")
assert(string.sub(dumped, 1, 4) == "\27Lua")
local nf, nmsg = loadstring(string.sub(dumped, 1, 30))
assert(nf == nil and string.find(nmsg, "unexpected end of file in binary string", 1, true))
checkerror("unable to dump given function", string.dump, print)
local up = 1
checkerror("unable to dump given function", string.dump, function() return up end)
checkerror("function expected, got no value", string.dump)
