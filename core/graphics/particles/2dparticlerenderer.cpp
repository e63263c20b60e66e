/*
 * Turns each live particle record into a textured quad and sends all of them in one draw. Render
 * calls EnsureBuffers, which grows process-wide vertex and index buffers that every renderer
 * shares. Render then writes position, colour and texture coordinates for each quad into those
 * vertices and issues an indexed draw. With indexed drawing off it issues a plain
 * six-vertex-per-quad draw instead. The last renderer to be destroyed frees the shared buffers.
 */
#include "core/graphics/particles/2dparticlerenderer.h"

#include "core/graphics/display/vertexsource.h"
#include "core/graphics/particles/nodes/particlefunction.h"
#include "core/graphics/particles/particledrawtarget.h"
#include "core/graphics/sprites/animatedtexture.h"
#include "core/platform/color.h"
#include "core/platform/intrange.h"
#include "core/platform/settings.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr int32_t kTriangleList = 4;

// Quad-local corners and their texture corners; a six-vertex quad repeats
// two of them.
constexpr float kCornerX[4] = {-0.5f, 0.5f, -0.5f, 0.5f};
constexpr float kCornerY[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
constexpr int kCornerU[4] = {0, 1, 0, 1};
constexpr int kCornerV[4] = {0, 0, 1, 1};
constexpr int kIndexedCorners[4] = {0, 1, 2, 3};
// Six list vertices make the triangles (0, 1, 2) and (1, 3, 2), the same two the index buffer
// builds from four vertices.
constexpr int kListCorners[6] = {0, 1, 2, 1, 3, 2};

struct TSharedBuffers {
    std::vector<TTexturedVertex> vertices;
    std::vector<uint16_t> indices;
    TVertexSource source;
    // Live renderers; the destructor frees the buffers when it reaches zero.
    int renderers = 0;
};

TSharedBuffers& Shared()
{
    static TSharedBuffers buffers;
    return buffers;
}

// How the particles of an animated texture pick their frames.
struct TFrameSheet {
    std::shared_ptr<TAnimatedTexture> texture;
    float width = 1; // the padded surface
    float height = 1;
    bool framedQuads = false; // "animatedparticles"
    TRect first;              // frame 0
    TPoint firstRegistration;
};

// Without an animated texture the sheet keeps its null texture, and Render then uses the whole
// texture for every quad.
TFrameSheet ReadSheet(const std::shared_ptr<TTexture>& texture)
{
    TFrameSheet sheet;
    sheet.texture = ToAnimatedTexture(texture);
    if (!sheet.texture)
        return sheet;
    int w = 0, h = 0;
    sheet.texture->GetPaddedSize(w, h);
    // Clamped to 1 so the texture coordinate divisions in Render never divide by zero.
    sheet.width = float(std::max(w, 1));
    sheet.height = float(std::max(h, 1));
    sheet.framedQuads = IsEnabled("animatedparticles");
    if (sheet.framedQuads) {
        sheet.first = sheet.texture->GetFrameRect(0);
        sheet.firstRegistration = sheet.texture->GetRegistration(0);
    }
    return sheet;
}

} // namespace

T2dParticleRenderer::T2dParticleRenderer() : mIndexedDrawingOff(IsEnabled("brokenindexedverts"))
{
    ++Shared().renderers;
}

T2dParticleRenderer::~T2dParticleRenderer()
{
    mTexture.reset();
    TSharedBuffers& shared = Shared();
    if (--shared.renderers == 0) {
        shared.source.Free();
        std::vector<TTexturedVertex>().swap(shared.vertices);
        std::vector<uint16_t>().swap(shared.indices);
    }
}

size_t T2dParticleRenderer::GetVertexCapacity()
{
    return Shared().vertices.size();
}

size_t T2dParticleRenderer::GetIndexCount()
{
    return Shared().indices.size();
}

void T2dParticleRenderer::SetTexture(const std::shared_ptr<TTexture>& texture)
{
    mTexture = texture;
    if (texture)
        mTextureSize = TVec2(float(texture->GetWidth()), float(texture->GetHeight()));
}

void T2dParticleRenderer::SetOption(const TString& name, const float* values)
{
    if (name == TString("blendmode") && values)
        mBlendMode = TruncateToInt(values[0]);
}

TString T2dParticleRenderer::GetInitScript() const
{
    return "pPosition = Allocate(2);\n"
           "pUp = Allocate(2);\n"
           "pScale = Allocate(1);\n"
           "pColor = Allocate(4);\n"
           "pFrame = Allocate(1);\n";
}

void T2dParticleRenderer::EnsureBuffers(int capacity)
{
    // Example, indexed, capacity 100: need 400 vertices, so 800 are allocated, then indices for
    // min(200, 16384) quads, 1200 entries.
    TSharedBuffers& shared = Shared();
    const size_t perQuad = mIndexedDrawingOff ? 6 : 4;
    const size_t need = size_t(capacity) * perQuad;
    if (shared.vertices.size() < need) {
        shared.vertices.assign(need * 2, TTexturedVertex{});
        const int* corners = mIndexedDrawingOff ? kListCorners : kIndexedCorners;
        for (size_t i = 0; i < shared.vertices.size(); ++i) {
            TTexturedVertex& vertex = shared.vertices[i];
            vertex.reserved = 0.5f; // rhw
            vertex.specular = 0xFFFFFFFFu;
            vertex.u = float(kCornerU[corners[i % perQuad]]);
            vertex.v = float(kCornerV[corners[i % perQuad]]);
        }
        shared.source.InitTextured(shared.vertices.data(), int32_t(shared.vertices.size()));
        // The indices are cleared after the vertices change, so the block below rebuilds them for
        // the new capacity.
        shared.indices.clear();
    }
    // Also when a renderer without indexed drawing grew the vertices last.
    if (!mIndexedDrawingOff && shared.indices.size() < size_t(capacity) * 6) {
        // The cap keeps every index within 16 bits: 16384 quads use vertices 0 to 65535.
        const size_t quads = std::min<size_t>(size_t(capacity) * 2, kMaxIndexedQuads);
        shared.indices.resize(quads * 6);
        for (size_t q = 0; q < quads; ++q) {
            const uint16_t first = uint16_t(4 * q);
            const uint16_t quad[6] = {first,
                                      uint16_t(first + 1),
                                      uint16_t(first + 2),
                                      uint16_t(first + 1),
                                      uint16_t(first + 3),
                                      uint16_t(first + 2)};
            std::copy(quad, quad + 6, shared.indices.begin() + std::ptrdiff_t(q * 6));
        }
    }
}

void T2dParticleRenderer::Render(const TVec3* offset, float alphaFactor, const TParticleList& live,
                                 int capacity)
{
    if (capacity <= 0 || live.empty())
        return;
    TParticleDrawTarget* target = GetParticleDrawTarget();
    if (!target)
        return;
    EnsureBuffers(capacity);
    target->SetTexture(mTexture);
    target->SetBlendMode(mBlendMode);

    // The half-pixel shift puts texel centres on pixel centres.
    const TVec3 base = offset ? TVec3(offset->x - 0.5f, offset->y - 0.5f, offset->z) : TVec3(-0.5f, -0.5f, 0);
    const TFrameSheet sheet = ReadSheet(mTexture);
    const int frameCount = sheet.texture ? sheet.texture->GetFrameCount() : 0;
    const int perQuad = mIndexedDrawingOff ? 6 : 4;
    const int* corners = mIndexedDrawingOff ? kListCorners : kIndexedCorners;
    TSharedBuffers& shared = Shared();
    size_t maxVertices = shared.vertices.size();
    if (!mIndexedDrawingOff)
        maxVertices = std::min(maxVertices, shared.indices.size() / 6 * 4);

    size_t count = 0;
    for (const float* record : live) {
        if (count + size_t(perQuad) > maxVertices)
            break;
        const float ux = record[2], uy = record[3], scale = record[4];
        TVec2 centre(record[0] + base.x, record[1] + base.y);
        TVec2 size(mTextureSize.x * scale, mTextureSize.y * scale);
        float u[2] = {0, 1}, v[2] = {0, 1};
        if (sheet.texture) {
            // An animated texture with no frames draws nothing for this particle.
            if (frameCount <= 0)
                continue;
            // The frame comes from the record's float, truncated; e.g. 7.9 with 5 frames gives 7,
            // clamped to 4.
            const int frame = std::clamp(TruncateToInt(record[9]), 0, frameCount - 1);
            const TRect rect = sheet.texture->GetFrameRect(frame);
            u[0] = float(rect.left) / sheet.width;
            u[1] = float(rect.right) / sheet.width;
            v[0] = float(rect.top) / sheet.height;
            v[1] = float(rect.bottom) / sheet.height;
            if (sheet.framedQuads) {
                const TPoint registration = sheet.texture->GetRegistration(frame);
                const int w = rect.right - rect.left, h = rect.bottom - rect.top;
                const int w0 = sheet.first.right - sheet.first.left,
                          h0 = sheet.first.bottom - sheet.first.top;
                // Shifts the quad so this frame's registration point sits where frame 0's would
                // be. The size difference is halved in integers; e.g. frame 0 is 20 wide and this
                // frame 30 with equal registrations, so x moves by 5 * scale.
                centre.x += (float(sheet.firstRegistration.x - registration.x) + float((w - w0) / 2)) * scale;
                centre.y += (float(sheet.firstRegistration.y - registration.y) + float((h - h0) / 2)) * scale;
                size = TVec2(float(w) * scale, float(h) * scale);
            }
        }
        TColor32 diffuse(TColor(record[5], record[6], record[7], record[8]));
        // The frame's alpha factor scales only the alpha; e.g. 255 with 0.5 truncates to 127.
        diffuse.SetAlpha(TruncateToInt(double(diffuse.GetAlpha()) * alphaFactor));
        for (int i = 0; i < perQuad; ++i) {
            const int corner = corners[i];
            const float ox = kCornerX[corner], oy = kCornerY[corner];
            TTexturedVertex& vertex = shared.vertices[count + size_t(i)];
            // pUp turns and stretches the quad: the default record's (0, -1) gives x = centre +
            // size.x * ox and y = centre + size.y * oy, an unrotated quad.
            vertex.x = centre.x - uy * size.x * ox - ux * size.y * oy;
            vertex.y = centre.y + ux * size.x * ox - uy * size.y * oy;
            vertex.z = base.z;
            vertex.diffuse = diffuse.Value();
            vertex.u = u[kCornerU[corner]];
            vertex.v = v[kCornerV[corner]];
        }
        count += size_t(perQuad);
    }

    if (count > 0) {
        shared.source.SetCount(int32_t(count));
        if (mIndexedDrawingOff)
            target->DrawVertices(kTriangleList, shared.source);
        else
            target->DrawIndexedVertices(kTriangleList, shared.source, shared.indices.data(),
                                        uint32_t(count / 4 * 6));
    }
    // The blend mode goes back to 0 so later draws do not inherit this one.
    target->SetBlendMode(0);
}
