#pragma once
// The command bytes of a glyph outline stream and the operand bytes each
// carries. Coordinates are signed 16-bit little-endian values in 1/128 font
// units; colour indexes and colour components are single bytes.

#include <cstddef>
#include <cstdint>

enum TOutlineCommand : uint8_t {
    kOutlineNewGroup = 1, // start a new fill group
    kOutlineFill = 2,     // n: fill colour (0 none, else n + the group's base)
    kOutlineLine = 3,     // n: edge colour, used where the fill is none
    kOutlineMoveTo = 4,   // x, y
    kOutlineLineTo = 5,   // x, y
    kOutlineCurveTo = 6,  // cx, cy, x, y: quadratic
    kOutlineColour = 7,   // r, g, b: the next palette colour
    kOutlineEnd = 8,
};

// Operand bytes of a command; -1 for bytes that are no command, which end
// an outline like command 8.
constexpr int OutlineOperandBytes(uint8_t command)
{
    constexpr int kBytes[] = {-1, 0, 1, 1, 4, 4, 8, 3, 0};
    return command < 9 ? kBytes[command] : -1;
}

inline int16_t ReadOutlineValue(const uint8_t* p)
{
    return int16_t(uint16_t(p[0]) | uint16_t(p[1]) << 8);
}
