/*
 * Keeps one global texture device pointer, null until set, never deleted here.
 */
#include "core/graphics/texturedevice.h"

namespace {

TTextureDevice* gDevice = nullptr;

} // namespace

TTextureDevice* GetTextureDevice()
{
    return gDevice;
}

void SetTextureDevice(TTextureDevice* device)
{
    gDevice = device;
}
