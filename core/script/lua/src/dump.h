#pragma once
// Precompiled chunks. The format is the 5.0 one with 4-byte int and size_t
// fields on every host, 8-byte numbers, and the wide-string constant
// (type 9: unit count with the terminator, then the units). The writer
// always stores little-endian; the loader reads either byte order.
//
// Header (22 bytes): ESC "Lua", version 0x50, byte order (1 little-endian),
// sizes of int, size_t and an instruction (4 each), the opcode, A, B and C
// field widths (6, 8, 9, 9), the size of a number (8), then the test number
// 31415926.535897933 as a double.

#include "core/script/lua/src/object.h"
#include "core/script/lua/src/zio.h"

namespace lua {

inline constexpr char ChunkSignature[] = "\033Lua";
inline constexpr int ChunkVersion = 0x50;
inline constexpr double ChunkTestNumber = 31415926.535897933;
inline constexpr int ChunkHeaderSize = 22;

using TChunkWriter = int (*)(lua_State* L, const void* p, size_t size, void* ud);

// Writes f (and its nested functions) with the header through writer.
void luaU_dump(lua_State* L, const Proto* f, TChunkWriter writer, void* data);

// Reads a whole chunk from z and builds its main function. The input is
// untrusted: every count is bounded by the bytes left before anything is
// allocated and every function passes the code checker; a damaged chunk
// raises a run-time error and is never run.
Proto* luaU_undump(lua_State* L, TZio* z, const char* name);

} // namespace lua
