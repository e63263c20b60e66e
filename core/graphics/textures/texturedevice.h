#pragma once
// What textures need of the display handler and the draw state: the
// display object the surfaces are made on, the device's texture abilities,
// the back buffer, the broken-display and low-video-memory reactions, and
// the 2D drawing of one textured quad. The display handler installs its
// implementation with SetTextureDevice; tests install a fake over a
// software display. Without one, textures are made without surfaces (as
// while the display is lost) and draw nothing.

#include "core/graphics/display/vertexsource.h"
#include "core/os/display/display.h"
#include "core/platform/rect.h"

#include <memory>

class TTexture;

class TTextureDevice {
public:
    virtual ~TTextureDevice() = default;

    // The display object and the drawing device exist (not created or lost:
    // false). Surfaces are made only while this holds.
    virtual bool HasDevice() = 0;
    // The display object; null without a device.
    virtual os::TDisplay* GetDisplay() = 0;
    virtual os::TDeviceCaps GetDeviceCaps() = 0;
    // The primary surface's pixel format.
    virtual os::TPixelFormat GetDisplayFormat() = 0;
    // The device takes square textures only.
    virtual bool RequiresSquareTextures() = 0;
    // A hardware renderer was found: surfaces go to video memory.
    virtual bool IsHardwareRenderer() = 0;
    // The back buffer, null when there is none.
    virtual std::shared_ptr<os::TSurface> GetBackBuffer() = 0;
    // The display is scaled into a host window by `scale` (true), or not.
    virtual bool GetDisplayScale(float& scale) = 0;

    // The renderer's device check: false when the display is gone.
    virtual bool CheckDevice() = 0;
    // Marks the display broken, at most once per 250 ms.
    virtual void MarkBrokenThrottled() = 0;
    // Video memory ran out (before the failure is logged).
    virtual void OnOutOfVideoMemory() = 0;

    // Draw state: a 2D block is open; a frame or render-target pass is open.
    virtual bool IsIn2d() = 0;
    virtual bool IsDrawing() = 0;
    // The current clip rectangle and viewport, for software culling.
    virtual TRect GetClipRect() = 0;
    virtual TRect GetViewport() = 0;
    // Binds the texture, sets the blend mode unless it is -1, and draws the
    // four vertices as a triangle fan.
    virtual void DrawQuad(const std::shared_ptr<TTexture>& texture, TTexturedVertex* vertices,
                          int blendMode) = 0;
};

// The installed device; without one, the running renderer's (see
// renderertextures.h); null when there is neither. Not owned.
TTextureDevice* GetTextureDevice();
void SetTextureDevice(TTextureDevice* device);
