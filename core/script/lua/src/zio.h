#pragma once
// Buffered input stream over a reader callback: the lexer and the chunk
// loader pull bytes from here. The reader hands out blocks it owns; a block
// stays valid until the next call of the reader.
//
// A stream is 8-bit by default. After MarkWideSource() found the byte-order
// mark 255 254 every character is two bytes, low byte first.

#include <cstddef>
#include <cstdint>

#include "core/script/lua/include/lua.h"

namespace lua {

// The reader returns the next block of input and stores its size, or
// nullptr / size 0 at the end.
using TChunkReader = lua_Chunkreader;

// End of stream, as returned by the character readers.
inline constexpr int EOZ = -1;

class TZio {
public:
    TZio(lua_State* L, TChunkReader reader, void* data, const char* name);

    // Next byte (0-255) or EOZ.
    int GetByte()
    {
        if (mCarry == EOZ && mLeft > 0) {
            --mLeft;
            return static_cast<unsigned char>(*mPos++);
        }
        return Fill();
    }
    // Next character: one byte, or with the wide flag one little-endian
    // 16-bit unit (0-65535). A lone trailing byte counts as the end.
    int GetChar();
    // The next byte without consuming it.
    int Lookahead();
    // The next two bytes as one little-endian value without consuming them;
    // EOZ when fewer than two remain.
    int luaZ_lookahead16();
    // Copies up to `n` bytes; returns the number of bytes NOT read.
    size_t Read(void* out, size_t n);

    // Consumes the mark 255 254 if the stream starts with it and switches to
    // 16-bit characters. Returns whether it did.
    bool MarkWideSource();
    bool IsWide() const { return mWide; }

    const char* Name() const { return mName; }
    lua_State* State() const { return mState; }

private:
    int Fill();
    bool Refill();

    lua_State* mState;
    TChunkReader mReader;
    void* mData;
    const char* mName;
    const char* mPos = nullptr;
    size_t mLeft = 0;
    bool mWide = false;
    // The second byte of a two-byte lookahead that straddled two reader
    // blocks (a block cannot be pushed back into).
    int mCarry = EOZ;
};

} // namespace lua
