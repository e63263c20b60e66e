#pragma once
// The 32-byte vertex layouts that 2D drawing hands to the renderer, the
// descriptor of a vertex list, and the routine that fills a textured quad.
//
// Kind 2 vertices are untransformed: positions in pixels relative to the
// viewport's top-left corner, drawn under the renderer's 2D projection.
// Kind 3 vertices are already in screen pixels (the vector drawer's).

#include "core/platform/color.h"
#include "core/platform/vec.h"

#include <cstdint>

class TDrawSpec;

// x, y, z, a reserved float, diffuse, specular, u, v.
struct TTexturedVertex {
    float x = 0, y = 0, z = 0;
    float reserved = 0;
    uint32_t diffuse = 0;
    uint32_t specular = 0;
    float u = 0, v = 0;
};
static_assert(sizeof(TTexturedVertex) == 32);

// x, y, z, rhw, diffuse, specular, u, v.
struct TVectorVertex {
    float x = 0, y = 0, z = 0;
    float rhw = 0;
    uint32_t diffuse = 0;
    uint32_t specular = 0;
    float u = 0, v = 0;
};
static_assert(sizeof(TVectorVertex) == 32);

enum TVertexKind : int32_t {
    kVertexLit = 1,
    kVertexTextured = 2,
    kVertexVector = 3,
};

// A handle to a heap descriptor {kind, vertices, count}. The vertices belong
// to the caller; the descriptor belongs to the handle, which frees it when
// destroyed (Free may also be called early). Not copyable.
class TVertexSource {
public:
    TVertexSource() = default;
    ~TVertexSource() { Free(); }
    TVertexSource(const TVertexSource&) = delete;
    TVertexSource& operator=(const TVertexSource&) = delete;

    void InitTextured(TTexturedVertex* vertices, int32_t count) { Init(kVertexTextured, vertices, count); }
    void InitVector(TVectorVertex* vertices, int32_t count) { Init(kVertexVector, vertices, count); }
    // Any layout; `vertices` are 32 bytes each.
    void Init(int32_t kind, void* vertices, int32_t count);
    void SetCount(int32_t count);
    void Free();

    bool IsValid() const { return mDesc != nullptr; }
    int32_t GetKind() const { return mDesc ? mDesc->kind : 0; }
    void* GetVertices() const { return mDesc ? mDesc->vertices : nullptr; }
    // Never negative.
    int32_t GetCount() const { return mDesc && mDesc->count > 0 ? mDesc->count : 0; }

private:
    struct TDesc {
        int32_t kind;
        void* vertices;
        int32_t count;
    };
    TDesc* mDesc = nullptr;
};

// Fills four kind-2 vertices for a textured quad. `corners` (four points,
// top-left, top-right, bottom-right, bottom-left) are transformed by the
// spec's matrix in place; the vertices sit at the transformed corners plus
// `origin`, z 0.1, reserved 0.5, specular 0xFF000000. Texture coordinates
// run from uv[0] (vertex 0) to uv[1] (vertex 2). The diffuse colour is the
// tint's red, green and blue times 255 (low 8 bits kept, not clamped) with
// `alpha` times 255 clamped to 0..255. The four vertices form a fan.
void FillQuadVertices(const TVec2& origin, TTexturedVertex* vertices, TVec2* corners, const TVec2* uv,
                      const TDrawSpec& spec, float alpha, const TColor* color);
