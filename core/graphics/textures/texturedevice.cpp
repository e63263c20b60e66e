#include "core/graphics/textures/texturedevice.h"

#include "core/graphics/display/renderer.h"
#include "core/graphics/textures/renderertextures.h"

namespace {

TTextureDevice* gDevice = nullptr;

} // namespace

TTextureDevice* GetTextureDevice()
{
    if (gDevice)
        return gDevice;
    // Without an installed device, the running renderer serves.
    return GetRenderer() ? GetRendererTextureDevice() : nullptr;
}

void SetTextureDevice(TTextureDevice* device)
{
    gDevice = device;
}
