/*
 * Manages the heap descriptor behind TVertexSource and fills the vertices of a textured quad.
 */
#include "core/graphics/display/vertexsource.h"

#include "core/graphics/display/drawspec.h"

#include <cmath>
#include <cstring>

void TVertexSource::Init(int32_t kind, void* vertices, int32_t count)
{
    // Re-initialising drops the previous descriptor first, so a handle never holds two.
    Free();
    mDesc = new TDesc{kind, vertices, count};
}

void TVertexSource::SetCount(int32_t count)
{
    // On a handle that was never initialised, or was freed, the count is ignored.
    if (mDesc)
        mDesc->count = count;
}

void TVertexSource::Free()
{
    delete mDesc;
    mDesc = nullptr;
}

namespace {

// Truncates toward zero and keeps the low 8 bits: out-of-range tints wrap.
uint32_t WrapByte(float v)
{
    // Tint 1.5 gives 382.5, truncated to 382, kept as 126; tint -0.5 gives -127, moved to 129
    // below.
    double t = std::fmod(std::trunc(double(v) * 255.0), 256.0);
    // NaN fails self-comparison; an infinite tint also ends here, since fmod of infinity is NaN.
    if (!(t == t))
        return 0;
    if (t < 0)
        t += 256.0;
    return uint32_t(t) & 0xFFu;
}

} // namespace

void FillQuadVertices(const TVec2& origin, TTexturedVertex* vertices, TVec2* corners, const TVec2* uv,
                      const TDrawSpec& spec, float alpha, const TColor* color)
{
    for (int k = 0; k < 4; ++k)
        vertices[k] = TTexturedVertex{};
    float scaled = alpha * 255.0f;
    // Alpha 0.5 gives 127; NaN fails both comparisons and gives 0.
    const int32_t a = scaled >= 255.0f ? 255 : scaled > 0.0f ? int32_t(scaled) : 0;
    const TColor tint = color ? *color : TColor(1, 1, 1, 1);
    const uint32_t diffuse =
        TColor32(int(WrapByte(tint.red)), int(WrapByte(tint.green)), int(WrapByte(tint.blue)), a).Value();
    // Corners run top-left, top-right, bottom-right, bottom-left, so u takes uv[1].x on the right
    // and v takes uv[1].y on the bottom.
    const float us[4] = {uv[0].x, uv[1].x, uv[1].x, uv[0].x};
    const float vs[4] = {uv[0].y, uv[0].y, uv[1].y, uv[1].y};
    for (int k = 0; k < 4; ++k) {
        // The caller's corners are overwritten with their transformed positions.
        corners[k] = spec.mMatrix.Transform(corners[k]);
        TTexturedVertex& v = vertices[k];
        v.x = corners[k].x + origin.x;
        v.y = corners[k].y + origin.y;
        v.z = 0.1f;
        v.reserved = 0.5f;
        v.diffuse = diffuse;
        v.specular = 0xFF000000u;
        v.u = us[k];
        v.v = vs[k];
    }
}
