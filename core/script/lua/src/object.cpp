/*
 * Shared helpers for values: the integer encodings used for sizes, number-to-text and
 * text-to-number conversion for narrow and wide strings, formatted pushes onto the stack, and
 * chunk names for messages. The conversions use fixed ASCII classes and std::from_chars, not the C
 * locale. luaO_pushvfstring builds its text in a std::string, interns it with luaS_newlstr and
 * pushes it.
 */
#include "core/script/lua/src/object.h"

#include "core/script/lua/src/calls.h"
#include "core/script/lua/src/stringtable.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace lua {

const Value luaO_nilobject = {{nullptr}, LUA_TNIL};

// Floor of log2, found by counting shifts; 8 and 9 both give 3, and 0 gives -1.
int luaO_log2(unsigned int x)
{
    int l = -1;
    while (x != 0) {
        x >>= 1;
        l++;
    }
    return l;
}

int luaO_int2fb(unsigned int x)
{
    int m = 0;
    // Each halving rounds up, so the encoding never falls below x: 100 goes 50, 25, 13, 7 with m =
    // 4, giving 39, which fb2int decodes as 7 << 4 = 112.
    while (x >= 8) {
        x = (x + 1) >> 1;
        m++;
    }
    return (m << 3) | int(x);
}

int luaO_number2str(double n, char* buff)
{
    // Whole numbers below 10^14 print all their digits under "%.14g"; they
    // are most of what scripts turn into text, and need no printf. Negative
    // zero keeps its sign through printf.
    if (n > -1e14 && n < 1e14) {
        // The cast happens only inside the range, where it is defined. A fraction fails the
        // comparison, and negative zero is sent on to snprintf so that it prints as "-0".
        int64_t v = int64_t(n);
        if (double(v) == n && (v != 0 || !std::signbit(n))) {
            char digits[NumberTextSize];
            uint64_t u = v < 0 ? uint64_t(-v) : uint64_t(v);
            int len = 0;
            // Digits come out least significant first and are copied back reversed: -120 collects
            // "021" and writes "-120", returning 4.
            do {
                digits[len++] = char('0' + u % 10);
                u /= 10;
            } while (u != 0);
            int pos = 0;
            if (v < 0)
                buff[pos++] = '-';
            while (len > 0)
                buff[pos++] = digits[--len];
            buff[pos] = '\0';
            return pos;
        }
    }
    return std::snprintf(buff, NumberTextSize, "%.14g", n);
}

namespace {

bool IsSpace(int c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

// Decimal numeral at s (after optional white space): returns the end of
// what was read, s itself when nothing was. Locale-independent.
const char* ReadDecimal(const char* s, double* result)
{
    const char* p = s;
    while (IsSpace(static_cast<unsigned char>(*p)))
        p++;
    const char* start = p;
    bool neg = false;
    if (*p == '+' || *p == '-')
        neg = *p++ == '-';
    const char* mant = p;
    // Digits are counted across the integer part and the fraction, so ".", "+" or "-." alone read
    // nothing and return s.
    int digits = 0;
    while (IsDigit(*p)) {
        p++;
        digits++;
    }
    if (*p == '.') {
        p++;
        while (IsDigit(*p)) {
            p++;
            digits++;
        }
    }
    if (digits == 0)
        return s;
    // The exponent is taken only when a digit follows it; in "1e" reading stops at the 'e', and
    // luaO_str2d then fails on that character.
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        if (*e == '+' || *e == '-')
            e++;
        if (IsDigit(*e)) {
            while (IsDigit(*e))
                e++;
            p = e;
        }
    }
    double v = 0;
    // Parsing starts after the sign because from_chars does not accept a leading '+'; the sign is
    // applied at the end.
    auto [ptr, ec] = std::from_chars(mant, p, v, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Overflow gives infinity, underflow zero, as the C library does.
        std::string text(start, p);
        // The copy still holds the sign, hence fabs, because neg is applied once more below.
        v = std::fabs(std::strtod(text.c_str(), nullptr));
    } else if (ec != std::errc() || ptr != p)
        return s;
    *result = neg ? -v : v;
    return p;
}

} // namespace

int luaO_str2d(const char* s, double* result)
{
    const char* end = ReadDecimal(s, result);
    if (end == s)
        return 0;
    // Only trailing white space may follow the numeral: "12 " gives 1, and "12abc" gives 0.
    while (IsSpace(static_cast<unsigned char>(*end)))
        end++;
    return *end == '\0';
}

// The wide reader: decimal with sign, or unsigned hexadecimal with an
// optional fraction and binary exponent. Returns where reading stopped.
static double lua_wstr2number(const wchar16* s, const wchar16** end)
{
    const wchar16* p = s;
    double value = 0;
    double frac = 0;
    int exponent = 0;
    double base = 10;
    bool neg = false;
    auto digitOf = [](wchar16 c, bool hex) -> int {
        // Units above 127 are never digits.
        if (c > 127)
            return -1;
        int v = hex ? HexValue(c) : (IsDigit(c) ? c - '0' : -1);
        return v;
    };
    // A signed decimal exponent; past 100000 it stops growing, the result
    // being zero or infinity by then anyway.
    auto readExponent = [&] {
        bool eneg = false;
        if (*p == '+' || *p == '-')
            eneg = *p++ == '-';
        int d;
        while ((d = digitOf(*p, false)) >= 0) {
            exponent = exponent < 100000 ? exponent * 10 + d : exponent;
            p++;
        }
        if (eneg)
            exponent = -exponent;
    };
    // Integer digits and an optional fraction; true when there was a point.
    auto readMantissa = [&](bool hex) {
        int radix = hex ? 16 : 10;
        int d;
        while ((d = digitOf(*p, hex)) >= 0) {
            // The digits accumulate in a double, so a very long mantissa loses precision instead
            // of overflowing.
            value = value * radix + d;
            p++;
        }
        if (*p != '.')
            return false;
        p++;
        double w = 1.0 / radix;
        while ((d = digitOf(*p, hex)) >= 0) {
            frac += d * w;
            w /= radix;
            p++;
        }
        return true;
    };
    // Hexadecimal takes no sign and scales by powers of two: "0x1.8p3" reads value 1 and fraction
    // 0.5, then exponent 3, giving 1.5 * 8 = 12.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        base = 2;
        // The binary exponent only follows a fraction.
        if (readMantissa(true) && (*p == 'p' || *p == 'P')) {
            p++;
            readExponent();
        }
    } else {
        if (*p == '+' || *p == '-')
            neg = *p++ == '-';
        readMantissa(false);
        if (*p == 'e' || *p == 'E') {
            p++;
            readExponent();
        }
    }
    double r = value + frac;
    // A decimal exponent divides or multiplies by a power of ten: "2.5e-2" gives 2.5 / 100 =
    // 0.025.
    if (exponent > 0)
        r *= std::pow(base, exponent);
    else if (exponent < 0)
        r /= std::pow(base, -exponent);
    *end = p;
    return neg ? -r : r;
}

int luaO_wstr2d(const wchar16* s, double* result)
{
    const wchar16* end;
    double r = lua_wstr2number(s, &end);
    if (end == s)
        return 0;
    // The check against 256 keeps IsSpace to 8-bit units; any other trailing unit makes the
    // conversion fail.
    while (*end < 256 && IsSpace(*end) && *end != 0)
        end++;
    if (*end != 0)
        return 0;
    *result = r;
    return 1;
}

const char* luaO_pushvfstring(lua_State* L, const char* fmt, va_list argp)
{
    std::string out;
    for (const char* p = fmt; *p; ++p) {
        // A '%' as the last character is copied literally, and unknown directives are copied
        // together with their percent sign.
        if (*p != '%' || p[1] == '\0') {
            out += *p;
            continue;
        }
        ++p;
        switch (*p) {
        case 's': {
            const char* s = va_arg(argp, const char*);
            out += s ? s : "(null)";
            break;
        }
        case 'c':
            out += char(va_arg(argp, int));
            break;
        case 'd':
            out += std::to_string(va_arg(argp, int));
            break;
        case 'f': {
            char buf[NumberTextSize];
            // %f formats through luaO_number2str, so 3.0 appears as "3".
            out.append(buf, size_t(luaO_number2str(va_arg(argp, double), buf)));
            break;
        }
        case '%':
            out += '%';
            break;
        default:
            out += '%';
            out += *p;
            break;
        }
    }
    // The returned text belongs to the pushed string, not to the local buffer, which dies on
    // return.
    TString* ts = luaS_newlstr(L, out.data(), out.size());
    setsvalue(L->top, ts);
    incr_top(L);
    return getstr(ts);
}

const char* luaO_pushfstring(lua_State* L, const char* fmt, ...)
{
    va_list argp;
    va_start(argp, fmt);
    const char* msg = luaO_pushvfstring(L, fmt, argp);
    va_end(argp);
    return msg;
}

void luaO_chunkid(char* out, const char* source, int bufflen)
{
    if (bufflen <= 0)
        return;
    std::string r;
    if (*source == '=') {
        // After '=' the name is used as it stands, cut to bufflen - 1 bytes.
        r.assign(source + 1, strnlen(source + 1, size_t(bufflen - 1)));
    } else if (*source == '@') {
        const char* name = source + 1;
        // A long file name keeps its tail behind "...": sizeof(" `...' ") is 8, so with bufflen 80
        // a 100-byte name keeps its last 72 bytes.
        size_t room = size_t(bufflen) - sizeof(" `...' ");
        size_t l = std::strlen(name);
        if (l > room) {
            r = "...";
            name += l - room;
        }
        r += name;
    } else {
        // Only the first line of the source text is shown; with bufflen 80 the room is 80 - 17 =
        // 63 bytes, and "..." is added when the text was cut or went on past a newline.
        size_t len = std::strcspn(source, "\n");
        size_t room = size_t(bufflen) - sizeof(" [string \"...\"] ");
        if (len > room)
            len = room;
        r = "[string \"";
        r.append(source, len);
        if (source[len] != '\0')
            r += "...";
        r += "\"]";
    }
    // The final copy cuts to bufflen - 1 bytes, so the output always ends with a terminator.
    size_t n = r.size() < size_t(bufflen) ? r.size() : size_t(bufflen) - 1;
    std::memcpy(out, r.data(), n);
    out[n] = '\0';
}

} // namespace lua
