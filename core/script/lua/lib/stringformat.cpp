// string.format with the C library's conversions for the published options
// plus %B (boolean), %Q (quoted with escapes for every non-printable
// character; wide strings too) and %b<letter> (raw little-endian bytes);
// and string.lualex, the escape expander.
#include "auxlib.h"
#include "stringlibparts.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Each character here counts as a flag in ScanFormat, in any order and any number of times; a long
// run of them is what trips the format-length check.
constexpr const char* Flags = "-+ #0";
// Room for '%', flags, two width digits, '.', two precision digits, the
// conversion and the zero.
constexpr size_t MaxFormat = 20;
// Widths and precisions are at most 99, so an item fits easily.
constexpr size_t MaxItem = 512;

// Copies the flags, width and precision starting at strfrmt into form
// (with a leading '%'); answers the position of the conversion letter.
const char* ScanFormat(lua_State* L, const char* strfrmt, char* form, bool* hasprecision)
{
    // Skips flags, then at most two width digits and, after a '.', at most two precision digits; a
    // third digit in either place leaves p on a digit and raises the error below.
    const char* p = strfrmt;
    while (*p != '\0' && std::strchr(Flags, *p))
        p++;
    if (std::isdigit(static_cast<unsigned char>(*p)))
        p++;
    if (std::isdigit(static_cast<unsigned char>(*p)))
        p++;
    if (*p == '.') {
        *hasprecision = true;
        p++;
        if (std::isdigit(static_cast<unsigned char>(*p)))
            p++;
        if (std::isdigit(static_cast<unsigned char>(*p)))
            p++;
    }
    if (std::isdigit(static_cast<unsigned char>(*p)))
        luaL_error(L, "invalid format (width or precision too long)");
    // '%', the item and the zero must fit.
    if (size_t(p - strfrmt) + 3 > MaxFormat)
        luaL_error(L, "invalid format string to `format'");
    // form gets '%', the scanned text, the conversion letter (the +1 in the copy) and a zero, p -
    // strfrmt + 3 bytes in all; for -5.2f that is %-5.2f plus the zero, 7 of the 20.
    form[0] = '%';
    std::memcpy(form + 1, strfrmt, size_t(p - strfrmt) + 1);
    form[p - strfrmt + 2] = '\0';
    // Returns the conversion letter's position without consuming it; StrFormat reads it and steps
    // past it.
    return p;
}

// %q wraps the string in quotes and puts a backslash before quotes, backslashes and newlines. Each
// zero byte becomes \000, and every other byte is copied unchanged, so a"b becomes "a\"b".
void AddQuoted(lua_State* L, luaL_Buffer* b, int arg)
{
    size_t l;
    const char* s = luaL_checklstring(L, arg, &l);
    luaL_putchar(b, '"');
    for (; l--; s++) {
        switch (*s) {
        case '"':
        case '\\':
        case '\n':
            luaL_putchar(b, '\\');
            luaL_putchar(b, *s);
            break;
        case '\0':
            luaL_addlstring(b, "\\000", 4);
            break;
        default:
            luaL_putchar(b, *s);
            break;
        }
    }
    luaL_putchar(b, '"');
}

// The escape letter of a control character with one, else 0.
char ControlEscape(unsigned c)
{
    // Indexed by c - 7: tab (9) gives letters[2], 't'.
    constexpr char letters[] = "abtnvfr"; // 7 to 13
    return (c >= 7 && c <= 13) ? letters[c - 7] : 0;
}

// The tests run in order: named control escapes, then quote and backslash, then printable ASCII as
// itself, then a hex escape of two digits, or four when wide. Byte 200 gives \xc8 and unit 0x263A
// gives \x263a; hex holds the backslash, x, at most four digits and the zero.
void AddEscaped(luaL_Buffer* b, unsigned c, bool wide)
{
    if (char e = ControlEscape(c)) {
        luaL_putchar(b, '\\');
        luaL_putchar(b, e);
    } else if (c == '"' || c == '\\') {
        luaL_putchar(b, '\\');
        luaL_putchar(b, char(c));
    } else if (c >= 32 && c <= 126) {
        luaL_putchar(b, char(c));
    } else {
        char hex[8];
        std::snprintf(hex, sizeof hex, wide ? "\\x%04x" : "\\x%02x", c);
        luaL_addstring(b, hex);
    }
}

void AddFullyQuoted(lua_State* L, luaL_Buffer* b, int arg)
{
    // Wide strings open with L" and escape each 16-bit unit, with lua_strlen taken as the unit
    // count. Any other argument must be a narrow string (numbers convert), and its bytes escape
    // with two hex digits.
    if (lua_type(L, arg) == LUA_TWSTRING) {
        const unsigned short* w = lua_towstring(L, arg);
        size_t l = lua_strlen(L, arg);
        luaL_addlstring(b, "L\"", 2);
        for (size_t i = 0; i < l; i++)
            AddEscaped(b, w[i], true);
    } else {
        size_t l;
        const char* s = luaL_checklstring(L, arg, &l);
        luaL_putchar(b, '"');
        for (size_t i = 0; i < l; i++)
            AddEscaped(b, static_cast<unsigned char>(s[i]), false);
    }
    luaL_putchar(b, '"');
}

void AddLittleEndian(luaL_Buffer* b, unsigned long long v, int bytes)
{
    // Lowest byte first: 0x1234 over two bytes writes 0x34 then 0x12.
    for (int i = 0; i < bytes; i++)
        luaL_putchar(b, char((v >> (8 * i)) & 0xFF));
}

void AddRawBytes(lua_State* L, luaL_Buffer* b, int arg, char letter)
{
    // The number is checked before the letter, so every %b item needs a numeric argument, even one
    // whose letter writes nothing.
    lua_Number n = luaL_checknumber(L, arg);
    switch (letter) {
    // Integer sizes keep the low bytes of the truncated value: 300 with b writes 44 (0x2C), and -1
    // with w writes FF FF.
    case 'b':
        AddLittleEndian(b, static_cast<unsigned long long>(lualib::TruncateToInt64(n)), 1);
        break;
    case 'w':
        AddLittleEndian(b, static_cast<unsigned long long>(lualib::TruncateToInt64(n)), 2);
        break;
    case 'd':
        AddLittleEndian(b, static_cast<unsigned long long>(lualib::TruncateToInt64(n)), 4);
        break;
    // f stores the single-precision bits of the number and F the double's own eight bytes, both
    // lowest byte first.
    case 'f': {
        float f = static_cast<float>(n);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        AddLittleEndian(b, bits, 4);
        break;
    }
    case 'F': {
        uint64_t bits;
        std::memcpy(&bits, &n, 8);
        AddLittleEndian(b, bits, 8);
        break;
    }
    default:
        break; // the argument is consumed, nothing is written
    }
}

// Called only on characters already passed by isxdigit, so letters map to 10 to 15 in either case.
int HexValue(int c)
{
    if (std::isdigit(c))
        return c - '0';
    return std::toupper(c) - 'A' + 10;
}

} // namespace

namespace lualib {

long long TruncateToInt64(lua_Number n)
{
    // Written as a negated in-range test because every comparison with NaN is false, so NaN lands
    // in the zero branch too; the bounds are plus and minus 2 to the 63rd, both excluded.
    if (!(n > -9223372036854775808.0 && n < 9223372036854775808.0))
        return 0;
    return static_cast<long long>(n);
}

int StrFormat(lua_State* L)
{
    // arg starts at the format string, and each conversion other than %% increments it before
    // reading, so the first value is argument 2.
    int arg = 1;
    size_t sfl;
    const char* strfrmt = luaL_checklstring(L, arg, &sfl);
    const char* strfrmtEnd = strfrmt + sfl;
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    while (strfrmt < strfrmtEnd) {
        if (*strfrmt != '%') {
            luaL_putchar(&b, *strfrmt++);
            continue;
        }
        // %% writes one '%' and uses no argument.
        if (*++strfrmt == '%') {
            luaL_putchar(&b, *strfrmt++);
            continue;
        }
        char form[MaxFormat];
        char buff[MaxItem];
        // Positional forms such as %1$d are refused.
        if (std::isdigit(static_cast<unsigned char>(*strfrmt)) && *(strfrmt + 1) == '$')
            return luaL_error(L, "obsolete option (d$) to `format'");
        arg++;
        bool hasprecision = false;
        strfrmt = ScanFormat(L, strfrmt, form, &hasprecision);
        char conv = *strfrmt;
        // A '%' whose conversion would lie past the end of the format, with or without flags and
        // digits before it, is an error.
        if (conv == '\0' && strfrmt >= strfrmtEnd)
            return luaL_error(L, "invalid option to `format'");
        strfrmt++;
        buff[0] = '\0';
        switch (conv) {
        case 'c':
        case 'd':
        case 'i':
            std::snprintf(buff, sizeof buff, form, luaL_checkint(L, arg));
            break;
        case 'o':
        case 'u':
        case 'x':
        case 'X':
            // Unsigned conversions see the low 32 bits of the truncated number: -1 prints as
            // ffffffff with %x.
            std::snprintf(buff, sizeof buff, form,
                          static_cast<unsigned int>(TruncateToInt64(luaL_checknumber(L, arg))));
            break;
        case 'e':
        case 'E':
        case 'f':
        case 'g':
        case 'G':
            std::snprintf(buff, sizeof buff, form, luaL_checknumber(L, arg));
            break;
        case 'q':
            // %q, %Q, %B and %b write into the buffer themselves and continue, skipping the append
            // of buff at the bottom.
            AddQuoted(L, &b, arg);
            continue;
        case 'Q':
            AddFullyQuoted(L, &b, arg);
            continue;
        case 'B':
            // nil or a missing argument prints false; any other non-boolean raises a type error.
            if (!lua_isnoneornil(L, arg))
                luaL_checktype(L, arg, LUA_TBOOLEAN);
            luaL_addstring(&b, lua_toboolean(L, arg) ? "true" : "false");
            continue;
        case 'b': {
            // The format character after %b names the size; at the end of the format it is '\0',
            // which consumes the number and writes nothing.
            char letter = strfrmt < strfrmtEnd ? *strfrmt++ : '\0';
            AddRawBytes(L, &b, arg, letter);
            continue;
        }
        case 's': {
            size_t l;
            const char* s = luaL_checklstring(L, arg, &l);
            // Strings under 100 bytes, or with a precision of at most 99, fit in buff because the
            // width is at most 99; longer strings without a precision bypass snprintf.
            if (!hasprecision && l >= 100) {
                // No precision: kept whole, zeros included.
                lua_pushvalue(L, arg);
                luaL_addvalue(&b);
                continue;
            }
            std::snprintf(buff, sizeof buff, form, s);
            break;
        }
        default:
            // Any other letter, including an embedded zero byte, is an invalid option.
            return luaL_error(L, "invalid option to `format'");
        }
        // Appends buff up to its first zero.
        luaL_addlstring(&b, buff, std::strlen(buff));
    }
    luaL_pushresult(&b);
    return 1;
}

int StrLuaLex(lua_State* L)
{
    size_t l;
    const char* s = luaL_checklstring(L, 1, &l);
    bool wide = TruncateToInt64(luaL_checknumber(L, 2)) != 0;
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    auto put = [&](unsigned v) {
        luaL_putchar(&b, char(v & 0xFF));
        if (wide)
            luaL_putchar(&b, char((v >> 8) & 0xFF));
    };
    // at yields 0 past the end, so lookahead never reads beyond l.
    auto at = [&](size_t i) { return i < l ? static_cast<unsigned char>(s[i]) : 0; };
    size_t i = 0;
    while (i < l) {
        unsigned c = at(i++);
        if (c != '\\') {
            put(c);
            continue;
        }
        if (i >= l) {
            put(0); // a backslash that ends the text
            break;
        }
        c = at(i++);
        constexpr char named[] = "abfnrtv";
        constexpr unsigned values[] = {7, 8, 12, 10, 13, 9, 11};
        // strchr also finds the terminating zero of named, so c != 0 keeps a backslash followed by
        // a zero byte from indexing values at 7.
        if (const char* k = std::strchr(named, int(c)); k && c != 0) {
            put(values[k - named]);
        } else if (c == 'x') {
            // \x reads up to two hex digits when narrow and four when wide. Wide, \x263A gives
            // 0x263A, written 3A 26; narrow, it reads 0x26 and leaves 3A as text. A \x with no hex
            // digit after it gives a plain x.
            int maxDigits = wide ? 4 : 2;
            if (i >= l || !std::isxdigit(at(i))) {
                put('x');
                continue;
            }
            unsigned v = 0;
            for (int d = 0; d < maxDigits && i < l && std::isxdigit(at(i)); d++)
                v = v * 16 + unsigned(HexValue(at(i++)));
            put(v);
        } else if (std::isdigit(int(c))) {
            unsigned v = c - '0';
            for (int d = 1; d < 3 && i < l && std::isdigit(at(i)); d++)
                v = v * 10 + (at(i++) - '0');
            // Up to three decimal digits, reduced modulo 256 even when wide: \300 gives 44.
            put(v % 256);
        } else {
            put(c);
        }
    }
    luaL_pushresult(&b);
    return 1;
}

} // namespace lualib
