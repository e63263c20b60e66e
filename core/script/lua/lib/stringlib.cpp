// The string library: byte-string functions, pattern matching (find, gfind,
// gsub) over TPatternMatcher, and dump. Its table becomes the metatable of
// the string type, so methods can be called on strings.
#include "auxlib.h"
#include "lualib.h"
#include "patternmatcher.h"
#include "stringlibparts.h"

#include <cctype>
#include <cstring>

namespace {

// For length 5, -1 gives 5 and -5 gives 1, and anything below -5 gives 0; non-negative positions
// pass through unchanged for the callers to clamp.
long PosRelat(long pos, size_t len)
{
    // A negative position counts from the end.
    if (pos >= 0)
        return pos;
    if (size_t(0) - size_t(pos) > len) // the magnitude, even for the most negative value
        return 0;
    return long(len) + pos + 1;
}

int StrLen(lua_State* L)
{
    size_t l;
    luaL_checklstring(L, 1, &l);
    lua_pushnumber(L, lua_Number(l));
    return 1;
}

// Positions are 1-based and inclusive, and end defaults to -1 (the last byte); after clamping, an
// empty range gives the empty string. sub("hello", 2, -2) has start 2 and end 4 and gives ell.
int StrSub(lua_State* L)
{
    size_t l;
    const char* s = luaL_checklstring(L, 1, &l);
    long start = PosRelat(luaL_checklong(L, 2), l);
    long end = PosRelat(luaL_optlong(L, 3, -1), l);
    if (start < 1)
        start = 1;
    if (end > long(l))
        end = long(l);
    if (start <= end)
        lua_pushlstring(L, s + start - 1, size_t(end - start + 1));
    else
        lua_pushstring(L, "");
    return 1;
}

// Maps every byte through Convert; bytes go in as unsigned char values, so bytes above 127 never
// reach the C functions as negative numbers.
template <int (*Convert)(int)> int StrCase(lua_State* L)
{
    size_t l;
    const char* s = luaL_checklstring(L, 1, &l);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (size_t i = 0; i < l; i++)
        luaL_putchar(&b, char(Convert(static_cast<unsigned char>(s[i]))));
    luaL_pushresult(&b);
    return 1;
}

// These plain int(int) wrappers give the template a single function to bind to.
int ToLower(int c)
{
    return std::tolower(c);
}

int ToUpper(int c)
{
    return std::toupper(c);
}

int StrRep(lua_State* L)
{
    size_t l;
    const char* s = luaL_checklstring(L, 1, &l);
    int n = luaL_checkint(L, 2);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    // A count of zero or below leaves the result empty.
    for (; n > 0; n--)
        luaL_addlstring(&b, s, l);
    luaL_pushresult(&b);
    return 1;
}

int StrByte(lua_State* L)
{
    size_t l;
    const char* s = luaL_checklstring(L, 1, &l);
    // The position defaults to 1; one outside the string returns no values rather than nil.
    long pos = PosRelat(luaL_optlong(L, 2, 1), l);
    if (pos <= 0 || size_t(pos) > l)
        return 0;
    lua_pushnumber(L, static_cast<unsigned char>(s[pos - 1]));
    return 1;
}

int StrChar(lua_State* L)
{
    int n = lua_gettop(L);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (int i = 1; i <= n; i++) {
        int c = luaL_checkint(L, i);
        // Only 0 to 255 survive the round trip through unsigned char: 256 becomes 0 and -1 becomes
        // 255, and both are rejected.
        luaL_argcheck(L, static_cast<unsigned char>(c) == c, i, "invalid value");
        luaL_putchar(&b, char(c));
    }
    luaL_pushresult(&b);
    return 1;
}

// Receives each chunk from lua_dump and appends it to the luaL_Buffer passed as ud.
int Writer(lua_State*, const void* p, size_t size, void* ud)
{
    luaL_addlstring(static_cast<luaL_Buffer*>(ud), static_cast<const char*>(p), size);
    return 1;
}

int StrDump(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TFUNCTION);
    // Drops any extra arguments so that the function is on top, where lua_dump reads it.
    lua_settop(L, 1);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    if (!lua_dump(L, Writer, &b))
        luaL_error(L, "unable to dump given function");
    luaL_pushresult(&b);
    return 1;
}

// ---- pattern matching

void CheckPattern(lua_State* L, const TPatternMatcher& ms)
{
    // The matcher records pattern errors instead of raising them; every call to Match is followed
    // by this check, which turns the message into a Lua error.
    if (ms.Error())
        luaL_error(L, "%s", ms.Error());
}

// An index at or past the capture count is allowed only as 0, which pushes the span s to e. A
// position capture pushes its 1-based offset: () before the third byte of the subject gives 3.
void PushOneCapture(lua_State* L, const TPatternMatcher& ms, int i, const char* s, const char* e)
{
    if (i >= ms.Level()) {
        if (i != 0)
            luaL_error(L, "invalid capture index");
        lua_pushlstring(L, s, size_t(e - s)); // no captures: the whole match
        return;
    }
    const TPatternMatcher::SCapture& c = ms.Capture(i);
    if (c.len == TPatternMatcher::CapUnfinished)
        luaL_error(L, "unfinished capture");
    if (c.len == TPatternMatcher::CapPosition)
        lua_pushnumber(L, lua_Number(c.init - ms.SrcInit() + 1));
    else
        lua_pushlstring(L, c.init, size_t(c.len));
}

int PushCaptures(lua_State* L, const TPatternMatcher& ms, const char* s, const char* e)
{
    // With no captures and a match span given, one value, the whole match, is pushed; find passes
    // a null span and so returns only explicit captures.
    int nlevels = (ms.Level() == 0 && s) ? 1 : ms.Level();
    luaL_checkstack(L, nlevels, "too many captures");
    for (int i = 0; i < nlevels; i++)
        PushOneCapture(L, ms, i, s, e);
    return nlevels;
}

// memchr jumps to each candidate first byte and memcmp checks the rest. Searching abcabd for abd
// stops at the a at 0, where bc differs from bd, then matches at 3. An empty needle matches at s1,
// and a needle longer than the text never matches.
const char* MemFind(const char* s1, size_t l1, const char* s2, size_t l2)
{
    if (l2 == 0)
        return s1;
    if (l2 > l1)
        return nullptr;
    const char* last = s1 + (l1 - l2); // the last place a match can start
    while (s1 <= last) {
        const void* first = std::memchr(s1, s2[0], size_t(last - s1) + 1);
        if (first == nullptr)
            return nullptr;
        s1 = static_cast<const char*>(first);
        if (std::memcmp(s1 + 1, s2 + 1, l2 - 1) == 0)
            return s1;
        s1++;
    }
    return nullptr;
}

int StrFind(lua_State* L)
{
    size_t l1;
    size_t l2;
    const char* s = luaL_checklstring(L, 1, &l1);
    const char* p = luaL_checklstring(L, 2, &l2);
    // init becomes a 0-based offset clamped to 0..l1, so a start past the end still allows the
    // empty pattern to match at the end.
    long init = PosRelat(luaL_optlong(L, 3, 1), l1) - 1;
    if (init < 0)
        init = 0;
    else if (size_t(init) > l1)
        init = long(l1);
    // A true fourth argument, or a pattern with no special characters, takes the plain search. The
    // result is the 1-based first and last byte, so find("hello", "ll") gives 3 and 4.
    if (lua_toboolean(L, 4) || !TPatternMatcher::HasSpecials(p, l2)) {
        if (const char* s2 = MemFind(s + init, l1 - size_t(init), p, l2)) {
            lua_pushnumber(L, lua_Number(s2 - s + 1));
            lua_pushnumber(L, lua_Number(s2 - s + long(l2)));
            return 2;
        }
    } else {
        TPatternMatcher ms(s, l1);
        // A leading ^ is stripped and confines the search to the start offset; only unanchored
        // searches prepare the scan that NextStart uses.
        bool anchor = (*p == '^');
        if (anchor)
            p++;
        else
            ms.PrepareScan(p);
        const char* s1 = s + init;
        // Each attempt begins at NextStart's position, and s1 may equal SrcEnd, so an empty match
        // at the end of the subject is tried. The anchored case makes one attempt.
        do {
            s1 = ms.NextStart(s1);
            const char* e = ms.Match(s1, p);
            CheckPattern(L, ms);
            if (e) {
                lua_pushnumber(L, lua_Number(s1 - s + 1));
                lua_pushnumber(L, lua_Number(e - s));
                // Captures are pushed with a null span, so a pattern without captures adds no
                // values after the two positions.
                return PushCaptures(L, ms, nullptr, nullptr) + 2;
            }
        } while (s1++ < ms.SrcEnd() && !anchor);
    }
    lua_pushnil(L);
    return 1;
}

// The closure's upvalues are the subject, the pattern and the 0-based offset where the next search
// begins. Each call finds one match, stores the offset after it and returns its captures, or the
// whole match. An offset past the subject's length ends the iteration.
int GfindAux(lua_State* L)
{
    size_t ls;
    const char* s = lua_tostring(L, lua_upvalueindex(1));
    ls = lua_strlen(L, lua_upvalueindex(1));
    const char* p = lua_tostring(L, lua_upvalueindex(2));
    TPatternMatcher ms(s, ls);
    lua_Number start = lua_tonumber(L, lua_upvalueindex(3));
    if (!(start >= 0) || start > lua_Number(ls))
        return 0;
    ms.PrepareScan(p);
    // src may reach SrcEnd, so an empty match at the very end is found. For a two-byte subject, an
    // empty match at offset 2 stores 3, past the length, and the next call returns nothing.
    for (const char* src = s + size_t(start); src <= ms.SrcEnd(); src++) {
        src = ms.NextStart(src);
        const char* e = ms.Match(src, p);
        CheckPattern(L, ms);
        if (e) {
            lua_Number newstart = lua_Number(e - s);
            if (e == src)
                newstart++; // empty match: step past it
            lua_pushnumber(L, newstart);
            lua_replace(L, lua_upvalueindex(3));
            return PushCaptures(L, ms, src, e);
        }
    }
    return 0;
}

int StrGfind(lua_State* L)
{
    luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    // settop keeps exactly the subject and the pattern, and the 0 pushed after them becomes the
    // third upvalue, the starting offset.
    lua_settop(L, 2);
    lua_pushnumber(L, 0);
    lua_pushcclosure(L, GfindAux, 3);
    return 1;
}

// The text replacing matches in gsub (argument 3), read once.
struct SReplacement {
    // Set once argument 3 has been examined; text and len are read only after that.
    bool known = false;
    const char* text = nullptr; // null: a function (or anything that is no narrow string)
    size_t len = 0;
};

void AddReplacement(lua_State* L, TPatternMatcher& ms, luaL_Buffer* b, const char* s, const char* e,
                    SReplacement& repl)
{
    if (!repl.known) {
        // Converting a number leaves its text in the argument slot, which
        // keeps it alive for the rest of the call.
        if (lua_isstring(L, 3) && lua_type(L, 3) != LUA_TWSTRING) {
            repl.text = lua_tostring(L, 3);
            repl.len = lua_strlen(L, 3);
        }
        repl.known = true;
    }
    // For a text replacement, characters are copied in runs between percent signs. %n inserts
    // capture n, and % followed by any non-digit inserts that character, so %% gives %; a % that
    // ends the text is copied as itself. With capture X, a%1b gives aXb.
    if (repl.text) {
        const char* news = repl.text;
        size_t l = repl.len;
        for (size_t i = 0; i < l; i++) {
            if (news[i] != '%' || i + 1 >= l) {
                // This character and the run up to the next '%' go in at once.
                const void* pct = std::memchr(news + i + 1, '%', l - i - 1);
                size_t end = pct ? size_t(static_cast<const char*>(pct) - news) : l;
                luaL_addlstring(b, news + i, end - i);
                i = end - 1;
                continue;
            }
            i++;
            if (!std::isdigit(static_cast<unsigned char>(news[i]))) {
                luaL_putchar(b, news[i]);
            } else {
                // Only captures count: there is no whole-match %0, and %1
                // needs a capture even where a function would get the match.
                int level = news[i] - '1';
                // %0 gives level -1, and a digit beyond the capture count is out of range; both
                // raise the error.
                if (level < 0 || level >= ms.Level())
                    luaL_error(L, "invalid capture index");
                PushOneCapture(L, ms, level, s, e);
                luaL_addvalue(b);
            }
        }
        return;
    }
    // A function: its string result replaces the match; anything else
    // replaces it with nothing.
    lua_pushvalue(L, 3);
    // The function receives the captures, or the whole match when the pattern has none.
    int n = PushCaptures(L, ms, s, e);
    lua_call(L, n, 1);
    if (lua_isstring(L, -1))
        luaL_addvalue(b);
    else
        lua_pop(L, 1);
}

int StrGsub(lua_State* L)
{
    size_t srcl;
    const char* src = luaL_checklstring(L, 1, &srcl);
    const char* p = luaL_checkstring(L, 2);
    // The default limit is one more than the subject length, since each position, the end
    // included, can start at most one match. It is capped at the int maximum so the conversion
    // cannot overflow.
    int maxS = luaL_optint(L, 4, int(srcl > 2147483646u ? 2147483647u : srcl + 1));
    bool anchor = (*p == '^');
    if (anchor)
        p++;
    // The third argument must be present and be a string, a number or a function.
    luaL_argcheck(L, lua_gettop(L) >= 3 && (lua_isstring(L, 3) || lua_isfunction(L, 3)), 3,
                  "string or function expected");
    TPatternMatcher ms(src, srcl);
    if (!anchor)
        ms.PrepareScan(p);
    SReplacement repl;
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    int n = 0;
    while (n < maxS) {
        // Positions that cannot start a match are kept as they are.
        const char* next = ms.NextStart(src);
        // The bytes skipped by NextStart are copied unchanged before the attempt.
        luaL_addlstring(&b, src, size_t(next - src));
        src = next;
        const char* e = ms.Match(src, p);
        CheckPattern(L, ms);
        if (e) {
            n++;
            AddReplacement(L, ms, &b, src, e, repl);
        }
        // A non-empty match continues after itself. After an empty match or none, one source byte
        // is copied, so the loop always advances; at the end of the subject it stops.
        if (e && e > src)
            src = e;
        else if (src < ms.SrcEnd())
            luaL_putchar(&b, *src++);
        else
            break;
        // An anchored pattern gets a single attempt.
        if (anchor)
            break;
    }
    // Whatever the loop did not reach, including everything after the limit is hit, is copied as
    // it is; the results are the new string and the number of matches.
    luaL_addlstring(&b, src, size_t(ms.SrcEnd() - src));
    luaL_pushresult(&b);
    lua_pushnumber(L, n);
    return 2;
}

const luaL_reg StrLib[] = {
    {"len", StrLen},
    {"sub", StrSub},
    {"lower", StrCase<ToLower>},
    {"upper", StrCase<ToUpper>},
    {"char", StrChar},
    {"rep", StrRep},
    {"byte", StrByte},
    {"format", lualib::StrFormat},
    {"dump", StrDump},
    {"find", StrFind},
    {"gfind", StrGfind},
    {"gsub", StrGsub},
    {"lualex", lualib::StrLuaLex},
    {nullptr, nullptr},
};

const luaL_reg PackLib[] = {
    {"pack", lualib::StrPack},
    {"unpack", lualib::StrUnpack},
    {nullptr, nullptr},
};

} // namespace

int luaopen_string(lua_State* L)
{
    // Registers the functions in the global table named LUA_STRLIBNAME and leaves it on the stack;
    // a copy becomes the metatable of the string type.
    luaL_openlib(L, LUA_STRLIBNAME, StrLib, 0);
    lua_pushvalue(L, -1);
    lua_settypemetatable(L, LUA_TSTRING);
    // Keep the registry name of the string metatable pointing at the one in use.
    lua_pushstring(L, "_string");
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
    // A null name adds pack and unpack to the table on top of the stack, the string table itself;
    // the pop then leaves the stack as it was.
    luaL_openlib(L, nullptr, PackLib, 0);
    lua_pop(L, 1);
    return 0;
}
