#pragma once
// The vocabulary of the drawing device: render states, texture stage states
// and their values, primitive and vertex kinds, transforms, viewport,
// material and the caps record a device reports. Numeric values follow the
// numbering the engine passes through (primitive type 6 is a triangle fan,
// blend factor 5 is source alpha, and so on).

#include <array>
#include <cstdint>
#include <string>

namespace os {

using TGuid = std::array<uint8_t, 16>;

enum class TRenderState : uint32_t {
    ZEnable,
    ZWriteEnable,
    ZFunc,
    AlphaTestEnable,
    AlphaRef,  // 0..255
    AlphaFunc, // TCompare
    AlphaBlendEnable,
    SrcBlend,  // TBlend
    DestBlend, // TBlend
    CullMode,  // TCull
    ShadeMode, // TShade
    Lighting,
    Ambient, // A8R8G8B8
    ColorVertex,
    NormalizeNormals,
    SpecularEnable,
    Clipping,
    Wrap0,
    Antialias,
    DiffuseMaterialSource,
    AmbientMaterialSource,
    SpecularMaterialSource,
    EmissiveMaterialSource,
    TextureFactor, // A8R8G8B8
    Count
};

enum class TStageState : uint32_t {
    ColorOp,   // TTextureOp
    ColorArg1, // TTextureArg, optionally with modifiers
    ColorArg2,
    AlphaOp,
    AlphaArg1,
    AlphaArg2,
    MagFilter, // TFilter
    MinFilter, // TFilter
    MipFilter, // TMipFilter
    AddressU,  // TAddress
    AddressV,
    Count
};

enum TBlend : uint32_t {
    kBlendZero = 1,
    kBlendOne = 2,
    kBlendSrcColor = 3,
    kBlendInvSrcColor = 4,
    kBlendSrcAlpha = 5,
    kBlendInvSrcAlpha = 6,
};

enum TCompare : uint32_t {
    kCmpNever = 1,
    kCmpLess = 2,
    kCmpEqual = 3,
    kCmpLessEqual = 4,
    kCmpGreater = 5,
    kCmpNotEqual = 6,
    kCmpGreaterEqual = 7,
    kCmpAlways = 8,
};

enum TCull : uint32_t { kCullNone = 1, kCullCw = 2, kCullCcw = 3 };
enum TShade : uint32_t { kShadeFlat = 1, kShadeGouraud = 2 };
enum TMaterialSource : uint32_t {
    kMaterialSourceMaterial = 0,
    kMaterialSourceColor1 = 1,
    kMaterialSourceColor2 = 2
};

enum TTextureOp : uint32_t {
    kTopDisable = 1,
    kTopSelectArg1 = 2,
    kTopSelectArg2 = 3,
    kTopModulate = 4,
};

enum TTextureArg : uint32_t {
    kTaDiffuse = 0,
    kTaCurrent = 1,
    kTaTexture = 2,
    kTaTFactor = 3,
    kTaSelectMask = 0x0F,
    kTaComplement = 0x10,
    kTaAlphaReplicate = 0x20,
};

enum TFilter : uint32_t { kFilterPoint = 1, kFilterLinear = 2 };
enum TMipFilter : uint32_t { kMipNone = 1, kMipPoint = 2, kMipLinear = 3 };
enum TAddress : uint32_t { kAddressWrap = 1, kAddressMirror = 2, kAddressClamp = 3 };

enum TPrimitive : uint32_t {
    kPrimPointList = 1,
    kPrimLineList = 2,
    kPrimLineStrip = 3,
    kPrimTriangleList = 4,
    kPrimTriangleStrip = 5,
    kPrimTriangleFan = 6,
};

// Every vertex is 32 bytes (eight 4-byte fields).
enum class TVertexKind : uint32_t {
    // x, y, z, normal x, y, z, u, v: lit by the device, fully transformed.
    Vertex,
    // x, y, z, reserved, diffuse, specular, u, v: coloured, transformed.
    LitVertex,
    // x, y, z, rhw, diffuse, specular, u, v: screen pixels, not transformed.
    TransformedLitVertex,
};
constexpr uint32_t kVertexStride = 32;

enum TClearFlags : uint32_t { kClearTarget = 0x1, kClearZBuffer = 0x2 };

// Row-vector 4 x 4 matrix: a point p becomes p * m.
struct TMatrix4 {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    static TMatrix4 Identity() { return TMatrix4{}; }
    TMatrix4 operator*(const TMatrix4& o) const;
};

// Viewport in pixels of the render target; z range 0..1.
struct TViewport {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    float minZ = 0;
    float maxZ = 1;
};

struct TColorValue {
    float r = 0, g = 0, b = 0, a = 0;
};

struct TMaterial {
    TColorValue diffuse, ambient, specular, emissive;
    float power = 0;
};

enum TDeviceCapsFlags : uint32_t {
    kDevCapsHwRasterization = 0x1,
    kDevCapsHwTransformAndLight = 0x2,
    kDevCapsSeparateTextureMemories = 0x4,
};
enum TShadeCapsFlags : uint32_t {
    kShadeCapsColorGouraudRgb = 0x1,
    kShadeCapsSpecularGouraudRgb = 0x2,
};
enum TTextureCapsFlags : uint32_t {
    kTexCapsPow2 = 0x1,
    kTexCapsSquareOnly = 0x2,
};
// Render depths as bit masks.
enum TRenderDepth : uint32_t { kDepth8 = 0x800, kDepth16 = 0x400, kDepth24 = 0x200, kDepth32 = 0x100 };

// What a device reports about itself when enumerated.
struct TDeviceCaps {
    TGuid guid{};
    std::string name;
    std::string description;
    uint32_t devCaps = kDevCapsHwRasterization;
    uint32_t shadeCaps = kShadeCapsColorGouraudRgb | kShadeCapsSpecularGouraudRgb;
    uint32_t textureCaps = kTexCapsPow2;
    uint32_t renderDepths = kDepth16 | kDepth32;
    uint32_t maxTextureWidth = 2048;
    uint32_t maxTextureHeight = 2048;
    uint32_t maxTextureAspectRatio = 2048;
};

} // namespace os
