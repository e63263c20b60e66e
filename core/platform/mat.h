#pragma once
// 3×3 and 4×4 float matrices, row-major, for row vectors: a point is a row
// vector multiplied on the left. Element mRC is At(R, C).
//
// A TMat3 is a 2D affine placement: rows 0 and 1 hold the linear part and
// row 2 the translation, so (x, y) maps to
// (x·m00 + y·m10 + m20, x·m01 + y·m11 + m21).

#include "core/platform/vec.h"

class TMat3 {
public:
    // Identity.
    TMat3();
    // The nine values in row-major order.
    TMat3(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21, float m22);
    TMat3(const TMat3& other) = default;
    TMat3& operator=(const TMat3& other) = default;

    float& At(int row, int column) { return mRows[row][column]; }
    float At(int row, int column) const { return mRows[row][column]; }
    // Row 2 is the translation, (x, y, 1) for a placement.
    TVec3 Row(int row) const { return TVec3(mRows[row][0], mRows[row][1], mRows[row][2]); }

    TVec2 Transform(const TVec2& point) const;

    // [cos a, sin a, 0; -sin a, cos a, 0; 0, 0, 1], the angle in radians.
    static TMat3 MakeRotation(float angle);
    // The 2×2 product of the upper-left parts, m02 = m12 = 0, row 2 from `a`.
    static TMat3 MultiplyLinear(const TMat3& a, const TMat3& b);
    // Rotate and scale the linear part only: the object turns or grows about
    // its own origin and the translation stays.
    void Rotate(float angle);
    void Scale(float s);

private:
    float mRows[3][3];
};

// The full product a·b.
TMat3 operator*(const TMat3& a, const TMat3& b);

class TMat4 {
public:
    // Identity.
    TMat4();
    TMat4(const TMat4& other) = default;
    TMat4& operator=(const TMat4& other) = default;

    float& At(int row, int column) { return mRows[row][column]; }
    float At(int row, int column) const { return mRows[row][column]; }

    // Left-handed perspective projection with z in 0 to 1. `offset` moves the
    // projection centre so that a view can be drawn off-centre; an offset
    // component of ±1 (which would divide by zero) gives -10000.
    static TMat4 MakeProjection(float nearZ, float farZ, float fieldOfView, float aspect,
                                const TVec2& offset);

private:
    float mRows[4][4];
};
