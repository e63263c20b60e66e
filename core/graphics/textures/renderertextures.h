#pragma once
// Joins textures to the display handler in both directions: the renderer
// reaches texture surfaces and render-target passes through TTextureAccess,
// textures reach the display, the device and the draw state through
// TTextureDevice. Also holds the render-target pass (the pass draws on the
// back buffer and copies the result into the texture at its end), its
// three copy routines and the texel calibration of the 2D projection.
// Main thread only.

#include "core/graphics/textures/textureaccess.h"
#include "core/graphics/textures/texturedevice.h"
#include "core/platform/rect.h"

#include <memory>

class TRenderer;

class TRendererTextures : public TTextureAccess, public TTextureDevice {
public:
    // Render-target modes.
    enum TTargetMode : int {
        kTargetOpaque = 0,      // colour copied, alpha 255
        kTargetKeepAlpha = 1,   // colour copied, alpha as the copy left it
        kTargetAccumulate = 2,  // 2 and 3: the texture is drawn onto first, alpha 255
        kTargetAccumulate2 = 3, //
        kTargetAlpha = 4,       // alpha only, read from the red channel
    };

    // TTextureAccess
    std::shared_ptr<os::TSurface> GetSurface(const TTexture& texture) override;
    bool IsPlainSurface(const TTexture& texture) override;
    void GetSize(const TTexture& texture, int& width, int& height) override;
    void OnDisplayCreated() override;
    bool BeginRenderTarget(const std::shared_ptr<TTexture>& target, int mode) override;
    void EndRenderTarget() override;

    // TTextureDevice
    bool HasDevice() override;
    os::TDisplay* GetDisplay() override;
    os::TDeviceCaps GetDeviceCaps() override;
    os::TPixelFormat GetDisplayFormat() override;
    bool RequiresSquareTextures() override;
    bool IsHardwareRenderer() override;
    std::shared_ptr<os::TSurface> GetBackBuffer() override;
    bool GetDisplayScale(float& scale) override;
    bool CheckDevice() override;
    void MarkBrokenThrottled() override;
    void OnOutOfVideoMemory() override;
    bool IsIn2d() override;
    bool IsDrawing() override;
    TRect GetClipRect() override;
    TRect GetViewport() override;
    void DrawQuad(const std::shared_ptr<TTexture>& texture, TTexturedVertex* vertices,
                  int blendMode) override;

    // Colour copy of r (from (0, 0)) of the back buffer into the texture,
    // pixel by pixel, alpha 255.
    static void CopyScreenToTexture(const std::shared_ptr<TTexture>& texture, const TRect& r);
    // Alpha 255 everywhere (textures with alpha only).
    static void MakeTextureOpaque(const std::shared_ptr<TTexture>& texture);
    // Alpha from the back buffer's red channel (textures with alpha only).
    static void CopyScreenAlphaToTexture(const std::shared_ptr<TTexture>& texture);
};

// The one bridge, installed as the texture access and the texture device
// (idempotent). Textures install it as the access when none is installed,
// and it is the texture device whenever a renderer runs and no other device
// was installed.
void InstallRendererTextures();
void UninstallRendererTextures();
TTextureDevice* GetRendererTextureDevice();
// Installs the bridge as the texture access unless one is installed.
void EnsureTextureAccess();

// Measures the sub-pixel shift of the 2D projection that maps texels onto
// pixels under point filtering, once per process (again after a refused
// pass). The display switch calls it after every display change. True when
// this call measured an offset (false when it did not run, could not draw,
// or no tested offset matched and the default -0.5 was kept).
bool CalibrateTexelOffset();
