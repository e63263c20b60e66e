#pragma once
// Integer points and rectangles. A rectangle's right and bottom are
// exclusive.

#include <cstdint>

struct TPoint {
    int32_t x = 0;
    int32_t y = 0;
};

inline bool IsSamePoint(const TPoint& a, const TPoint& b)
{
    return a.x == b.x && a.y == b.y;
}

struct TRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    TRect() = default;
    TRect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}

    void Assign(const TRect& other)
    {
        left = other.left;
        top = other.top;
        right = other.right;
        bottom = other.bottom;
    }
    // This becomes the bounding rectangle of both; empty ones take part too.
    void Union(const TRect& a, const TRect& b);
    // This becomes the overlap of both, not normalised: disjoint rectangles
    // give right < left or bottom < top, which callers test.
    void Intersect(const TRect& a, const TRect& b);
    // left <= x < right and top <= y < bottom.
    bool Contains(const TPoint& point) const
    {
        return point.x >= left && point.x < right && point.y >= top && point.y < bottom;
    }

    bool operator==(const TRect& other) const = default;
};
