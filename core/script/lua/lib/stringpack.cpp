// string.pack and string.unpack: a small format language of fixed-size
// numbers, booleans, strings (raw, zero-terminated, length-prefixed; wide
// with a leading "w") and, for pack, fixed-size fields padded with a fill
// byte. unpack reads outside data, so every length and terminator scan is
// bounded by the bytes left; running short ends the results.
#include "auxlib.h"
#include "stringlibparts.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// One parsed item holds an optional w prefix (wide, 16-bit units) and the code letter. It also
// holds a repeat count, which is 1 when absent or written as 0, and whether digits were present,
// which unpack's A uses as a string length.
struct SItem {
    bool wide = false;
    char code = 0;
    int count = 1;
    bool hasCount = false;
};

// Reads a decimal number at *p (saturating), advancing *p.
int ReadNumber(const char*& p, const char* end)
{
    // Digits past INT_MAX saturate, so 99999999999 reads as INT_MAX; no digits reads as 0.
    long long v = 0;
    while (p < end && std::isdigit(static_cast<unsigned char>(*p))) {
        v = v * 10 + (*p++ - '0');
        if (v > INT_MAX)
            v = INT_MAX;
    }
    return int(v);
}

// Raises the argument error for an unknown code (does not return).
void BadCode(lua_State* L, int fmtArg, char code)
{
    char msg[] = "bad code `?'";
    // Index 10 is the '?' in the message template.
    msg[10] = code;
    luaL_argerror(L, fmtArg, msg);
}

// Next item of the format, or false at its end. Skips spaces and commas.
bool NextItem(const char*& p, const char* end, SItem& item)
{
    // Spaces and commas only separate items. A trailing w with no letter after it ends the format
    // as if nothing followed.
    while (p < end && (*p == ' ' || *p == ','))
        p++;
    if (p >= end)
        return false;
    item = SItem{};
    if (*p == 'w') {
        item.wide = true;
        if (++p >= end)
            return false;
    }
    item.code = *p++;
    // '@' takes no count, so the digits after it stay for StrPack to read as a field size. i3
    // gives code i with count 3, and A0 gives count 1 with hasCount set.
    if (item.code != '@' && p < end && std::isdigit(static_cast<unsigned char>(*p))) {
        item.hasCount = true;
        item.count = ReadNumber(p, end);
        if (item.count == 0)
            item.count = 1;
    }
    return true;
}

// Appends to a luaL_Buffer while keeping its own byte count, which the @ fields measure their
// padding from; Finish pushes the result.
class TPacker {
public:
    explicit TPacker(lua_State* L) : mL(L) { luaL_buffinit(L, &mB); }

    void SetBigEndian(bool big) { mBig = big; }
    size_t Size() const { return mSize; }

    void PutByte(unsigned v)
    {
        luaL_putchar(&mB, char(v & 0xFF));
        mSize++;
    }
    void PutInt(uint64_t v, int bytes)
    {
        // Byte i takes bits 8i and up of v in little-endian order, and the mirrored byte in
        // big-endian order: 0x0102 over two bytes is 02 01 or 01 02.
        for (int i = 0; i < bytes; i++)
            PutByte(unsigned(v >> (8 * (mBig ? bytes - 1 - i : i))));
    }
    void PutBytes(const char* s, size_t l)
    {
        luaL_addlstring(&mB, s, l);
        mSize += l;
    }
    // Each 16-bit unit is written as a two-byte integer in the current byte order.
    void PutUnits(const unsigned short* w, size_t l)
    {
        for (size_t i = 0; i < l; i++)
            PutInt(w[i], 2);
    }
    void Finish() { luaL_pushresult(&mB); }

private:
    lua_State* mL;
    luaL_Buffer mB;
    bool mBig = false;
    size_t mSize = 0;
};

// The number is truncated toward zero and reinterpreted as unsigned, so -1 becomes all ones and an
// h item writes FF FF; values out of range and NaN write zeros.
uint64_t IntegerBits(lua_State* L, int arg)
{
    return static_cast<uint64_t>(lualib::TruncateToInt64(luaL_checknumber(L, arg)));
}

// Writes an optional length prefix, then the characters, then, for z, a terminator of one zero
// byte, or two when wide. Lengths count units for wide strings and keep only their low bytes: p
// writes the length modulo 256, P modulo 65536 and a the low 32 bits. A and z carry no prefix.
void PackString(lua_State* L, TPacker& out, const SItem& item, int arg)
{
    size_t len;
    const char* s = nullptr;
    const unsigned short* w = nullptr;
    if (item.wide)
        w = luaL_checkwstring(L, arg, &len);
    else
        s = luaL_checklstring(L, arg, &len);
    switch (item.code) {
    case 'p':
        out.PutInt(len % 256, 1);
        break;
    case 'P':
        out.PutInt(len % 65536, 2);
        break;
    case 'a':
        out.PutInt(len & 0xFFFFFFFFu, 4);
        break;
    default:
        break;
    }
    if (item.wide)
        out.PutUnits(w, len);
    else
        out.PutBytes(s, len);
    if (item.code == 'z')
        out.PutInt(0, item.wide ? 2 : 1);
}

// A cursor over the subject, counted in bytes. The position never passes the size: the constructor
// gets a clamped start, reads check Left first, and SetPos only returns to an earlier position, so
// Left cannot wrap.
class TUnpacker {
public:
    TUnpacker(const char* data, size_t size, size_t pos) : mData(data), mSize(size), mPos(pos) {}

    void SetBigEndian(bool big) { mBig = big; }
    size_t Pos() const { return mPos; }
    void SetPos(size_t pos) { mPos = pos; }
    size_t Left() const { return mSize - mPos; }

    // Reads an unsigned integer of `bytes` bytes; false when too few remain.
    bool GetInt(int bytes, uint64_t& v)
    {
        if (Left() < size_t(bytes))
            return false;
        v = 0;
        // Little-endian bytes 34 12 give 0x1234; big-endian reads them as 0x3412.
        for (int i = 0; i < bytes; i++) {
            uint64_t byte = static_cast<unsigned char>(mData[mPos + size_t(i)]);
            v |= byte << (8 * (mBig ? bytes - 1 - i : i));
        }
        mPos += size_t(bytes);
        return true;
    }
    // Hands out a pointer into the data and advances; with too few bytes it returns null and
    // leaves the position alone.
    const char* Take(size_t n)
    {
        if (Left() < n)
            return nullptr;
        const char* p = mData + mPos;
        mPos += n;
        return p;
    }
    // Units from raw bytes in the current order.
    std::u16string Units(const char* p, size_t count) const
    {
        std::u16string w(count, u'\0');
        for (size_t i = 0; i < count; i++) {
            // Each unit comes from two consecutive bytes in the current order: big-endian 26 3A
            // gives 0x263A.
            unsigned lo = static_cast<unsigned char>(p[2 * i + (mBig ? 1 : 0)]);
            unsigned hi = static_cast<unsigned char>(p[2 * i + (mBig ? 0 : 1)]);
            w[i] = char16_t(lo | (hi << 8));
        }
        return w;
    }
    // Length of the zero-terminated run at the position, in characters of
    // `width` bytes; false when no terminator lies within the data.
    bool FindTerminator(int width, size_t& count) const
    {
        // Steps a whole character at a time from the position, so a wide terminator must be two
        // zero bytes on a unit boundary; the count excludes the terminator.
        for (size_t i = mPos; i + size_t(width) <= mSize; i += size_t(width)) {
            bool zero = mData[i] == 0 && (width == 1 || mData[i + 1] == 0);
            if (zero) {
                count = (i - mPos) / size_t(width);
                return true;
            }
        }
        return false;
    }

private:
    const char* mData;
    size_t mSize;
    size_t mPos;
    bool mBig = false;
};

void PushString(lua_State* L, const TUnpacker& in, const char* p, size_t count, bool wide)
{
    // The number of results depends on the data, so stack room is checked before each push.
    luaL_checkstack(L, 1, "too many results to unpack");
    if (wide) {
        std::u16string w = in.Units(p, count);
        lua_pushlwstring(L, reinterpret_cast<const unsigned short*>(w.data()), count);
    } else {
        lua_pushlstring(L, p, count);
    }
}

// Reads one value of item; false (nothing pushed, position restored) when
// the data is too short.
bool UnpackOne(lua_State* L, TUnpacker& in, const SItem& item, int fmtArg)
{
    size_t start = in.Pos();
    uint64_t v = 0;
    auto pushNumber = [&](lua_Number n) {
        luaL_checkstack(L, 1, "too many results to unpack");
        lua_pushnumber(L, n);
        return true;
    };
    switch (item.code) {
    case 'b':
        return in.GetInt(1, v) && pushNumber(lua_Number(v));
    // Signed codes narrow the bits before converting: c turns byte FF into -1 and h turns 0x8000
    // into -32768, while b and the capital codes stay unsigned.
    case 'c':
        return in.GetInt(1, v) && pushNumber(int8_t(uint8_t(v)));
    case 'h':
        return in.GetInt(2, v) && pushNumber(int16_t(uint16_t(v)));
    case 'H':
        return in.GetInt(2, v) && pushNumber(lua_Number(v));
    case 'i':
    case 'l':
        return in.GetInt(4, v) && pushNumber(int32_t(uint32_t(v)));
    case 'I':
    case 'L':
        return in.GetInt(4, v) && pushNumber(lua_Number(v));
    // f, d and n reinterpret the bits read as a float or a double.
    case 'f': {
        if (!in.GetInt(4, v))
            return false;
        uint32_t bits = uint32_t(v);
        float f;
        std::memcpy(&f, &bits, 4);
        return pushNumber(f);
    }
    case 'd':
    case 'n': {
        if (!in.GetInt(8, v))
            return false;
        double d;
        std::memcpy(&d, &v, 8);
        return pushNumber(d);
    }
    case 'B':
        if (!in.GetInt(1, v))
            return false;
        luaL_checkstack(L, 1, "too many results to unpack");
        lua_pushboolean(L, v != 0);
        return true;
    case 'z': {
        int width = item.wide ? 2 : 1;
        size_t count;
        if (!in.FindTerminator(width, count))
            return false;
        // FindTerminator has confirmed that the terminator lies in the data, so this take succeeds
        // and moves past the terminator as well.
        const char* p = in.Take(count * size_t(width) + size_t(width));
        PushString(L, in, p, count, item.wide);
        return true;
    }
    case 'p':
    case 'P':
    case 'a': {
        int prefix = item.code == 'p' ? 1 : item.code == 'P' ? 2 : 4;
        if (!in.GetInt(prefix, v))
            return false;
        size_t width = item.wide ? 2 : 1;
        // Comparing the count with Left()/width before multiplying keeps a large prefix from
        // overflowing. A string that does not fit rewinds to start, leaving the prefix unread too;
        // a P prefix of 10 with 4 bytes left stops unpacking there.
        const char* p = v <= in.Left() / width ? in.Take(size_t(v) * width) : nullptr;
        if (!p) {
            in.SetPos(start);
            return false;
        }
        PushString(L, in, p, size_t(v), item.wide);
        return true;
    }
    default:
        // BadCode raises a Lua error and does not return.
        BadCode(L, fmtArg, item.code);
        return false;
    }
}

} // namespace

namespace lualib {

// Walks the format, packing arguments 2 onward in order, and each item with count n consumes n
// arguments. <, = and > set the byte order for what follows. @size:fill opens a field, and a bare
// @ closes it, padding with the fill byte up to the size.
int StrPack(lua_State* L)
{
    size_t fl;
    const char* fmt = luaL_checklstring(L, 1, &fl);
    const char* end = fmt + fl;
    TPacker out(L);
    // arg starts at the format's own index and is incremented before each value, so the first
    // value is argument 2.
    int arg = 1;
    bool fieldOpen = false;
    size_t fieldStart = 0;
    size_t fieldSize = 0;
    unsigned fill = 0;
    SItem item;
    while (NextItem(fmt, end, item)) {
        switch (item.code) {
        case '<':
        case '=':
            out.SetBigEndian(false);
            continue;
        case '>':
            out.SetBigEndian(true);
            continue;
        case '@':
            // Digits right after @ open a field: @8:32 records the current size, and the next bare
            // @ pads with byte 32 until 8 bytes have been written since then. A fill past 255
            // keeps its low byte (300 gives 44), and a field already longer than its size is left
            // as it is.
            if (fmt < end && std::isdigit(static_cast<unsigned char>(*fmt))) {
                fieldSize = size_t(ReadNumber(fmt, end));
                if (fmt < end && *fmt == ':') {
                    fmt++;
                    fill = unsigned(ReadNumber(fmt, end)) % 256;
                }
                fieldOpen = true;
                fieldStart = out.Size();
            } else if (fieldOpen) {
                while (out.Size() - fieldStart < fieldSize)
                    out.PutByte(fill);
                fieldOpen = false;
            }
            continue;
        default:
            break;
        }
        for (int n = 0; n < item.count; n++) {
            ++arg;
            switch (item.code) {
            case 'b':
            case 'c':
                out.PutInt(IntegerBits(L, arg), 1);
                break;
            case 'h':
            case 'H':
                out.PutInt(IntegerBits(L, arg), 2);
                break;
            case 'i':
            case 'l':
            case 'I':
            case 'L':
                out.PutInt(IntegerBits(L, arg), 4);
                break;
            case 'f': {
                float f = static_cast<float>(luaL_checknumber(L, arg));
                uint32_t bits;
                std::memcpy(&bits, &f, 4);
                out.PutInt(bits, 4);
                break;
            }
            case 'd':
            case 'n': {
                double d = luaL_checknumber(L, arg);
                uint64_t bits;
                std::memcpy(&bits, &d, 8);
                out.PutInt(bits, 8);
                break;
            }
            case 'B':
                // B accepts only an actual boolean, not nil or other values.
                if (lua_type(L, arg) != LUA_TBOOLEAN)
                    luaL_error(L, "expected a boolean");
                out.PutInt(lua_toboolean(L, arg) ? 1 : 0, 1);
                break;
            case 'A':
            case 'z':
            case 'p':
            case 'P':
            case 'a':
                PackString(L, out, item, arg);
                break;
            default:
                // Unknown codes are reported against the format argument.
                BadCode(L, 1, item.code);
                break;
            }
        }
    }
    // A field that was opened but never closed gets no padding.
    out.Finish();
    return 1;
}

// Reads values from argument 1 as argument 2 describes, starting at the 1-based argument 3, and
// returns the position after the last complete value, then the values. Reading stops at the first
// item that does not fit, so a short subject yields fewer values instead of an error.
int StrUnpack(lua_State* L)
{
    size_t sl;
    size_t fl;
    const char* s = luaL_checklstring(L, 1, &sl);
    const char* fmt = luaL_checklstring(L, 2, &fl);
    const char* end = fmt + fl;
    lua_Number init = luaL_optnumber(L, 3, 1);
    size_t pos = 0;
    // A start past the end clamps to the end, and one at or below 1, or NaN, starts at the
    // beginning. With 10 bytes, 4 gives offset 3 and 20 gives offset 10.
    if (init > lua_Number(sl) + 1)
        pos = sl;
    else if (init > 1)
        pos = size_t(init) - 1;
    TUnpacker in(s, sl, pos);
    // Only the subject and the format stay. The nil pushed into slot 3 is replaced by the final
    // position, so it is the first returned value, and results counts it.
    lua_settop(L, 2);
    lua_pushnil(L); // the position goes here
    int results = 1;
    SItem item;
    bool more = true;
    while (more && NextItem(fmt, end, item)) {
        switch (item.code) {
        case '<':
        case '=':
            in.SetBigEndian(false);
            continue;
        case '>':
            in.SetBigEndian(true);
            continue;
        // For A, the count is the string's length in characters (default 1), and a single string
        // is pushed.
        case 'A': {
            // The count is the length of one string.
            size_t width = item.wide ? 2 : 1;
            size_t count = item.hasCount ? size_t(item.count) : 1;
            const char* p = count <= in.Left() / width ? in.Take(count * width) : nullptr;
            if (!p) {
                more = false;
                break;
            }
            PushString(L, in, p, count, item.wide);
            results++;
            continue;
        }
        default:
            break;
        }
        // Each repetition reads one value, and the first short read ends both loops with the
        // position after the last value read. With i i over 6 bytes, one value comes back and the
        // position is 5.
        for (int n = 0; more && n < item.count; n++) {
            if (UnpackOne(L, in, item, 2))
                results++;
            else
                more = false;
        }
    }
    // in.Pos() + 1 turns the offset back into a 1-based position.
    lua_pushnumber(L, lua_Number(in.Pos() + 1));
    lua_replace(L, 3);
    return results;
}

} // namespace lualib
