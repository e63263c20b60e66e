/*
 * Pulls bytes from blocks handed out by the reader, tracking a position and a remaining count, and
 * asks for a new block when the count reaches zero. A byte held in mCarry comes before the current
 * block: every read checks it first, and it is set only when a two-byte lookahead straddles
 * blocks. Wide mode makes GetChar pair two bytes per character.
 */
#include "core/script/lua/src/zio.h"

#include <cstring>

namespace lua {

TZio::TZio(lua_State* L, TChunkReader reader, void* data, const char* name)
    : mState(L), mReader(reader), mData(data), mName(name)
{
}

bool TZio::Refill()
{
    // A non-null block of size 0 also ends the stream.
    size_t size = 0;
    const char* block = mReader(mState, mData, &size);
    if (block == nullptr || size == 0)
        return false;
    mPos = block;
    mLeft = size;
    return true;
}

int TZio::Fill()
{
    if (mCarry != EOZ) {
        int c = mCarry;
        mCarry = EOZ;
        return c;
    }
    if (!Refill())
        return EOZ;
    --mLeft;
    return static_cast<unsigned char>(*mPos++);
}

int TZio::GetChar()
{
    int lo = GetByte();
    if (!mWide || lo == EOZ)
        return lo;
    int hi = GetByte();
    // A missing second byte yields EOZ, and the lone first byte is dropped.
    if (hi == EOZ)
        return EOZ;
    return lo | (hi << 8);
}

int TZio::Lookahead()
{
    if (mCarry != EOZ)
        return mCarry;
    if (mLeft == 0 && !Refill())
        return EOZ;
    return static_cast<unsigned char>(*mPos);
}

int TZio::luaZ_lookahead16()
{
    if (mCarry != EOZ) {
        // The carried byte came first; the next one is in the current block.
        int lo = mCarry;
        if (mLeft == 0 && !Refill())
            return EOZ;
        return lo | (static_cast<unsigned char>(*mPos) << 8);
    }
    if (mLeft == 0 && !Refill())
        return EOZ;
    if (mLeft >= 2)
        return static_cast<unsigned char>(mPos[0]) | (static_cast<unsigned char>(mPos[1]) << 8);
    // One byte left in this block: hold it back and peek into the next one.
    int lo = static_cast<unsigned char>(*mPos);
    // Moving the byte into mCarry lets Refill replace the block while the byte stays readable; if
    // Refill fails, the next GetByte still returns it.
    mLeft = 0;
    mCarry = lo;
    if (!Refill())
        return EOZ;
    return lo | (static_cast<unsigned char>(*mPos) << 8);
}

size_t TZio::Read(void* out, size_t n)
{
    auto* dst = static_cast<char*>(out);
    if (n > 0 && mCarry != EOZ) {
        *dst++ = static_cast<char>(mCarry);
        mCarry = EOZ;
        --n;
    }
    while (n > 0) {
        if (mLeft == 0 && !Refill())
            return n;
        size_t m = n < mLeft ? n : mLeft;
        std::memcpy(dst, mPos, m);
        mPos += m;
        mLeft -= m;
        dst += m;
        n -= m;
    }
    return 0;
}

bool TZio::MarkWideSource()
{
    // Bytes 255 then 254 give 255 | 254 << 8 = 0xFEFF.
    if (luaZ_lookahead16() != 0xFEFF)
        return false;
    // The first of these takes mCarry when the lookahead straddled blocks.
    GetByte();
    GetByte();
    mWide = true;
    return true;
}

} // namespace lua
