// Loading precompiled chunks. The whole chunk is read into memory first so
// that every count and length can be checked against the bytes that are
// actually left before anything is allocated. Objects are built in place
// with their size fields set as soon as their arrays exist, so an error half
// way leaves prototypes the collector can free.
#include "core/script/lua/src/debug.h"
#include "core/script/lua/src/dump.h"
#include "core/script/lua/src/func.h"
#include "core/script/lua/src/mem.h"
#include "core/script/lua/src/state.h"
#include "core/script/lua/src/stringtable.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace lua {

namespace {

// Smallest encodings, used to bound counts by the bytes left.
constexpr size_t MinLocalSize = 12;    // absent name, two ints
constexpr size_t MinFunctionSize = 32; // source, line, four bytes, five counts

// Reads one chunk from mData, advancing mPos. Every read goes through Take, so running past the
// end raises instead of reading out of bounds. mData is filled once in the constructor and never
// changes afterwards, so the pointers Take returns stay valid.
class TUndumper {
public:
    TUndumper(lua_State* L, TZio* z, const char* name) : mL(L), mName(name)
    {
        char block[512];
        size_t got;
        // Reads in 512-byte blocks until a short one: a 1200-byte chunk arrives as 512, 512 and
        // 176, and one of exactly 1024 bytes takes a third read that returns nothing.
        do {
            size_t missing = z->Read(block, sizeof block);
            got = sizeof block - missing;
            mData.append(block, got);
        } while (got == sizeof block);
    }

    Proto* Chunk(TString* chunkSource)
    {
        Header();
        // The main function starts at depth 0 with no parent source, so only chunkSource can fill
        // an absent one.
        Proto* f = Function(nullptr, 0);
        if (!f->source)
            f->source = chunkSource;
        // The main function is closed over no upvalues when it is loaded.
        if (f->nups != 0)
            Fail("bad code in %s");
        return f;
    }

private:
    [[noreturn]] void Fail(const char* fmt) { luaG_runerror(mL, fmt, mName); }

    size_t Left() const { return mData.size() - mPos; }

    const char* Take(size_t n)
    {
        if (Left() < n)
            Fail("unexpected end of file in %s");
        const char* p = mData.data() + mPos;
        mPos += n;
        return p;
    }
    int Byte() { return static_cast<unsigned char>(*Take(1)); }
    // Assembles four bytes in the chunk's byte order: bytes 01 02 03 04 read as 0x04030201
    // little-endian and as 0x01020304 big-endian.
    uint32_t Raw32()
    {
        const auto* b = reinterpret_cast<const unsigned char*>(Take(4));
        if (mBigEndian)
            return uint32_t(b[3]) | uint32_t(b[2]) << 8 | uint32_t(b[1]) << 16 | uint32_t(b[0]) << 24;
        return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    int Int()
    {
        int32_t x = static_cast<int32_t>(Raw32());
        // Rejecting negatives keeps counts, lines and pcs within 0..INT32_MAX, which the size_t
        // conversion in Count relies on.
        if (x < 0)
            Fail("bad integer in %s");
        return x;
    }
    // A count of elements of at least `minSize` bytes each.
    int Count(size_t minSize)
    {
        int n = Int();
        // Dividing instead of multiplying cannot overflow: with 100 bytes left and minSize 12 at
        // most 8 elements fit, so a count of 9 fails before its array is allocated.
        if (size_t(n) > Left() / minSize)
            Fail("unexpected end of file in %s");
        return n;
    }
    uint32_t Size() { return Raw32(); }
    double Number()
    {
        uint64_t lo = Raw32();
        uint64_t hi = Raw32();
        // The two words come in file order; a big-endian chunk stores the high word first, so the
        // first read becomes the top half.
        uint64_t bits = mBigEndian ? (lo << 32 | hi) : (hi << 32 | lo);
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    TString* String()
    {
        uint32_t size = Size();
        // A size of 0 marks an absent string; otherwise it counts a terminating byte, so size 1 is
        // the empty string.
        if (size == 0)
            return nullptr;
        const char* s = Take(size);
        return luaS_newlstr(mL, s, size - 1);
    }
    TString* WString()
    {
        uint32_t count = Size();
        if (count == 0)
            return nullptr;
        // Checked before Take so that count * 2 is bounded by the bytes left and the unit buffer
        // is never larger than the input.
        if (count > Left() / 2)
            Fail("unexpected end of file in %s");
        const auto* b = reinterpret_cast<const unsigned char*>(Take(size_t(count) * 2));
        std::vector<wchar16> units(count);
        for (uint32_t i = 0; i < count; i++) {
            unsigned lo = b[2 * i + (mBigEndian ? 1 : 0)];
            unsigned hi = b[2 * i + (mBigEndian ? 0 : 1)];
            units[i] = wchar16(lo | hi << 8);
        }
        // As with narrow strings, the last unit is the terminator and is dropped.
        return luaS_newlwstr(mL, units.data(), count - 1);
    }

    void CheckSize(const char* what, int expected)
    {
        int read = Byte();
        if (read != expected)
            luaG_runerror(mL, "virtual machine mismatch in %s: size of %s is %d but read %d", mName, what,
                          expected, read);
    }

    void Header()
    {
        for (int i = 0; i < 4; i++)
            if (Byte() != static_cast<unsigned char>(ChunkSignature[i]))
                Fail("bad signature in %s");
        int version = Byte();
        // The high nibble is the major version and the low one the minor: a byte 0x51 prints as
        // 5.1.
        if (version > ChunkVersion)
            luaG_runerror(mL, "%s too new: read version %d.%d; expected at most %d.%d", mName, version >> 4,
                          version & 15, ChunkVersion >> 4, ChunkVersion & 15);
        if (version < ChunkVersion)
            luaG_runerror(mL, "%s too old: read version %d.%d; expected at least %d.%d", mName, version >> 4,
                          version & 15, ChunkVersion >> 4, ChunkVersion & 15);
        // Any flag byte other than 1 selects big-endian reads for the rest of the chunk.
        mBigEndian = Byte() != 1;
        CheckSize("int", 4);
        CheckSize("size_t", 4);
        CheckSize("Instruction", 4);
        CheckSize("OP", SizeOp);
        CheckSize("A", SizeA);
        CheckSize("B", SizeB);
        CheckSize("C", SizeC);
        CheckSize("number", 8);
        double x = Number();
        // Only the integral parts are compared, so a number format that decodes the test value
        // into another integer is refused.
        if (!(std::trunc(x) == std::trunc(ChunkTestNumber)))
            Fail("unknown number format in %s");
    }

    Proto* Function(TString* parentSource, int depth)
    {
        // Nesting is bounded like the compiler's, so the recursion is too.
        if (depth > 200)
            Fail("bad code in %s");
        Proto* f = luaF_newproto(mL);
        f->source = String();
        if (!f->source)
            f->source = parentSource;
        f->lineDefined = Int();
        f->nups = lu_byte(Byte());
        f->numparams = lu_byte(Byte());
        f->is_vararg = lu_byte(Byte());
        f->maxstacksize = lu_byte(Byte());

        int n = Count(4);
        f->lineinfo = luaM_newvector<int>(mL, n);
        f->sizelineinfo = n;
        for (int i = 0; i < n; i++)
            f->lineinfo[i] = Int();

        n = Count(MinLocalSize);
        f->locvars = luaM_newvector<LocVar>(mL, n);
        f->sizelocvars = n;
        // Names are cleared before any read, so a failure half way leaves the collector only null
        // or valid pointers.
        for (int i = 0; i < n; i++)
            f->locvars[i] = LocVar{nullptr, 0, 0};
        for (int i = 0; i < n; i++) {
            f->locvars[i].varname = NameOrEmpty(String());
            f->locvars[i].startpc = Int();
            f->locvars[i].endpc = Int();
        }

        n = Count(4);
        // 0 means the names were stripped; any other count must match nups.
        if (n != 0 && n != f->nups)
            luaG_runerror(mL, "bad nupvalues in %s: read %d; expected %d", mName, n, int(f->nups));
        f->upvalues = luaM_newvector<TString*>(mL, n);
        f->sizeupvalues = n;
        for (int i = 0; i < n; i++)
            f->upvalues[i] = nullptr;
        for (int i = 0; i < n; i++)
            f->upvalues[i] = NameOrEmpty(String());

        // Each constant takes at least its type byte, so 1 is the bound.
        n = Count(1);
        f->k = luaM_newvector<Value>(mL, n);
        f->sizek = n;
        for (int i = 0; i < n; i++)
            setnilvalue(&f->k[i]);
        for (int i = 0; i < n; i++)
            Constant(&f->k[i]);

        n = Count(MinFunctionSize);
        f->p = luaM_newvector<Proto*>(mL, n);
        f->sizep = n;
        for (int i = 0; i < n; i++)
            f->p[i] = nullptr;
        // Nested functions inherit this function's source when theirs is absent, and recurse with
        // depth one higher.
        for (int i = 0; i < n; i++)
            f->p[i] = Function(f->source, depth + 1);

        n = Count(4);
        f->code = luaM_newvector<Instruction>(mL, n);
        f->sizecode = n;
        for (int i = 0; i < n; i++)
            f->code[i] = Raw32();

        // Verified last, once every array of f has been filled.
        if (!luaG_checkcode(f))
            Fail("bad code in %s");
        return f;
    }

    // Debug names are only shown in messages: an absent one reads as "".
    TString* NameOrEmpty(TString* s) { return s ? s : luaS_newlstr(mL, "", 0); }

    void Constant(Value* o)
    {
        int t = Byte();
        switch (t) {
        case LUA_TNIL:
            break;
        case LUA_TNUMBER:
            setnvalue(o, Number());
            break;
        case LUA_TSTRING:
            // An absent string constant stays nil rather than a null string.
            if (TString* s = String())
                setsvalue(o, s);
            break;
        case LUA_TWSTRING:
            if (TString* s = WString())
                setsvalue(o, s);
            break;
        default:
            // Any other tag, booleans included, is refused.
            luaG_runerror(mL, "bad constant type (%d) in %s", t, mName);
        }
    }

    lua_State* mL;
    const char* mName;
    std::string mData;
    size_t mPos = 0;
    bool mBigEndian = false;
};

} // namespace

Proto* luaU_undump(lua_State* L, TZio* z, const char* name)
{
    const char* shown = name;
    // The '@' and '=' prefixes are stripped for messages; a name starting like a binary chunk is
    // shown as "binary string".
    if (*name == '@' || *name == '=')
        shown = name + 1;
    else if (*name == ChunkSignature[0])
        shown = "binary string";
    TUndumper u(L, z, shown);
    // The unstripped name becomes the source of functions that carry none.
    return u.Chunk(luaS_new(L, name));
}

} // namespace lua
