/*
 * Matrix arithmetic in the row-vector convention: a point is multiplied on the left, so in a·b the
 * transform a applies first. TMat3 placements change only their linear part through
 * MultiplyLinear, which leaves the translation row alone. TMat4 only builds a perspective
 * projection whose depth lands in 0 to 1.
 */
#include "core/platform/mat.h"

#include <cmath>
#include <cstring>

TMat3::TMat3() : TMat3(1, 0, 0, 0, 1, 0, 0, 0, 1)
{
}

TMat3::TMat3(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
             float m22)
    : mRows{{m00, m01, m02}, {m10, m11, m12}, {m20, m21, m22}}
{
}


TVec2 TMat3::Transform(const TVec2& p) const
{
    // Row 2 adds the translation. The third column is never read, since a placement's point has an
    // implied 1.
    return TVec2(p.x * mRows[0][0] + p.y * mRows[1][0] + mRows[2][0],
                 p.x * mRows[0][1] + p.y * mRows[1][1] + mRows[2][1]);
}

TMat3 operator*(const TMat3& a, const TMat3& b)
{
    TMat3 out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.At(r, c) = a.At(r, 0) * b.At(0, c) + a.At(r, 1) * b.At(1, c) + a.At(r, 2) * b.At(2, c);
    return out;
}

TMat3 TMat3::MakeRotation(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return TMat3(c, s, 0, -s, c, 0, 0, 0, 1);
}

TMat3 TMat3::MultiplyLinear(const TMat3& a, const TMat3& b)
{
    TMat3 out;
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 2; ++c)
            out.At(r, c) = a.At(r, 0) * b.At(0, c) + a.At(r, 1) * b.At(1, c);
        out.At(r, 2) = 0;
    }
    // Row 2 is copied from a, so the placement keeps its own translation and b's translation is
    // ignored.
    for (int c = 0; c < 3; ++c)
        out.At(2, c) = a.At(2, c);
    return out;
}

void TMat3::Rotate(float angle)
{
    *this = MultiplyLinear(*this, MakeRotation(angle));
}

// Example: on a placement translated by (5, 3), Scale(2) maps (1, 0) to (7, 3). The object grows
// about its own origin.
void TMat3::Scale(float s)
{
    *this = MultiplyLinear(*this, TMat3(s, 0, 0, 0, s, 0, 0, 0, 1));
}

TMat4::TMat4() : mRows{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}
{
}


namespace {

// -x / (1 - |x|) for the horizontal centre, +y / (1 - |y|) for the vertical
// one; at |x| = 1 the division has no value and -10000 stands in for both.
float CentreShift(float v, float sign)
{
    const float a = std::fabs(v);
    return a == 1.0f ? -10000.0f : sign * v / (1.0f - a);
}

} // namespace

TMat4 TMat4::MakeProjection(float nearZ, float farZ, float fieldOfView, float aspect, const TVec2& offset)
{
    const float yScale = std::cos(fieldOfView / 2) / std::sin(fieldOfView / 2);
    const float inverseAspect = 1.0f / aspect;
    TMat4 m;
    // Cleared because the constructor gives identity, and a projection needs m33 = 0 so that w
    // comes from z through m23.
    std::memset(m.mRows, 0, sizeof m.mRows);
    // yScale is cot(fov/2), which is 1 for a field of view of π/2. Dividing by the inverse aspect
    // multiplies by the aspect.
    m.mRows[0][0] = yScale / inverseAspect;
    m.mRows[1][1] = yScale;
    // A zero offset gives 0 here, the centred projection. An x offset of 0.5 gives −0.5/0.5 = −1.
    m.mRows[2][0] = CentreShift(offset.x, -1.0f);
    m.mRows[2][1] = CentreShift(offset.y, 1.0f);
    // With w = z, depth becomes f(z − n)/(f − n)/z, so z = n gives 0 and z = f gives 1.
    m.mRows[2][2] = farZ / (farZ - nearZ);
    m.mRows[2][3] = 1.0f;
    m.mRows[3][2] = -nearZ * farZ / (farZ - nearZ);
    return m;
}
