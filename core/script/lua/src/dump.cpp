// Writing precompiled chunks, and lua_dump of the embedding interface.
#include "core/script/lua/src/dump.h"

#include "core/script/lua/src/state.h"

#include <cstring>
#include <string>

namespace lua {

namespace {

class TDumper {
public:
    TDumper(lua_State* L, TChunkWriter writer, void* data) : mL(L), mWriter(writer), mData(data) {}

    void Header()
    {
        // Fields follow the header layout given with the chunk constants; the int, size_t and
        // instruction sizes are written as 4 whatever the host uses, matching Int32.
        Block(ChunkSignature, 4);
        Byte(ChunkVersion);
        Byte(1); // little-endian
        Byte(4); // int
        Byte(4); // size_t
        Byte(4); // Instruction
        Byte(SizeOp);
        Byte(SizeA);
        Byte(SizeB);
        Byte(SizeC);
        Byte(8); // number
        Number(ChunkTestNumber);
    }

    void Function(const Proto* f, const TString* parentSource)
    {
        // A nested function with its parent's source writes a zero length instead of repeating it;
        // the main function gets a null parent, so it writes its own source.
        String(f->source == parentSource ? nullptr : f->source);
        Int(f->lineDefined);
        Byte(f->nups);
        Byte(f->numparams);
        Byte(f->is_vararg);
        Byte(f->maxstacksize);
        Int(f->sizelineinfo);
        for (int i = 0; i < f->sizelineinfo; i++)
            Int(f->lineinfo[i]);
        Int(f->sizelocvars);
        for (int i = 0; i < f->sizelocvars; i++) {
            String(f->locvars[i].varname);
            Int(f->locvars[i].startpc);
            Int(f->locvars[i].endpc);
        }
        Int(f->sizeupvalues);
        for (int i = 0; i < f->sizeupvalues; i++)
            String(f->upvalues[i]);
        Int(f->sizek);
        for (int i = 0; i < f->sizek; i++)
            Constant(&f->k[i]);
        Int(f->sizep);
        // Nested functions are written recursively and in full before this function's code.
        for (int i = 0; i < f->sizep; i++)
            Function(f->p[i], f->source);
        Int(f->sizecode);
        for (int i = 0; i < f->sizecode; i++)
            Int32(f->code[i]);
    }

private:
    void Block(const void* p, size_t size)
    {
        // Zero-size blocks never reach the writer.
        if (size > 0)
            mWriter(mL, p, size, mData);
    }
    void Byte(int b)
    {
        char c = char(b);
        Block(&c, 1);
    }
    void Int32(uint32_t v)
    {
        // Least significant byte first whatever the host order: 0x01020304 is written as 04 03 02
        // 01.
        unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        Block(b, 4);
    }
    void Int(int v) { Int32(static_cast<uint32_t>(v)); }
    void Number(double d)
    {
        uint64_t bits;
        // The double's bit pattern is copied out and written as two 32-bit halves, low half first,
        // giving eight little-endian bytes.
        std::memcpy(&bits, &d, 8);
        Int32(uint32_t(bits));
        Int32(uint32_t(bits >> 32));
    }
    void String(const TString* s)
    {
        if (!s) {
            Int32(0);
            return;
        }
        // The length counts the terminating zero, so "ab" writes 3 and then three bytes; 0 is kept
        // for a missing string.
        Int32(s->len + 1);
        Block(getstr(s), size_t(s->len) + 1);
    }
    void WString(const TString* s)
    {
        Int32(s->len + 1);
        const wchar16* w = getwstr(s);
        std::string bytes;
        bytes.reserve(2 * (size_t(s->len) + 1));
        // Each 16-bit unit, terminator included, becomes two bytes, low byte first; a 2-unit
        // string writes 3 and then 6 bytes.
        for (uint32_t i = 0; i <= s->len; i++) {
            bytes += char(w[i] & 0xFF);
            bytes += char(w[i] >> 8);
        }
        Block(bytes.data(), bytes.size());
    }
    void Constant(const Value* o)
    {
        // The type tag comes first, and only numbers and strings carry a payload.
        Byte(ttype(o));
        switch (ttype(o)) {
        case LUA_TNUMBER:
            Number(nvalue(o));
            break;
        case LUA_TSTRING:
            String(tsvalue(o));
            break;
        case LUA_TWSTRING:
            WString(tsvalue(o));
            break;
        default:
            break; // nil: nothing follows
        }
    }

    lua_State* mL;
    TChunkWriter mWriter;
    void* mData;
};

} // namespace

void luaU_dump(lua_State* L, const Proto* f, TChunkWriter writer, void* data)
{
    TDumper d(L, writer, data);
    d.Header();
    d.Function(f, nullptr);
}

} // namespace lua

using namespace lua;

int lua_dump(lua_State* L, lua_Chunkwriter writer, void* data)
{
    // Returns 0 on an empty stack; otherwise the top value is dumped and left in place.
    if (lua_gettop(L) < 1)
        return 0;
    const Value* o = L->top - 1;
    // Only a script function without upvalues can be loaded back as a chunk.
    if (!ttisfunction(o) || clvalue(o)->isC || clvalue(o)->nupvalues != 0)
        return 0;
    luaU_dump(L, clvalue(o)->p, writer, data);
    return 1;
}
