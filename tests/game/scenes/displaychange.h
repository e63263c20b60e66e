#pragma once
// What the level tests need to switch the display mid-play and to see
// what it did to the pictures: Alt+Enter as the keyboard sends it, and the
// opaque pixels of a texture (none once a display change has blanked it).

#include "core/graphics/textures/texture.h"
#include "core/os/window/messagequeue.h"
#include "core/os/window/messages.h"
#include "core/platform/event.h"
#include "core/platform/platform.h"
#include "core/platform/platformimpl.h"
#include "core/windows/windowmanager.h"

namespace hmtest {

// The platform's events up to the next idle one, to the window manager.
inline void PumpEvents(TPlatform& platform, TWindowManager& manager)
{
    for (int i = 0; i < 50; ++i) {
        TEvent event;
        platform.GetEvent(event);
        if (event.type == kEventRedraw || event.type == kEventNone)
            return;
        manager.HandleEvent(event);
    }
}

// Alt+Enter: the display switches between a window and full screen, which
// makes every texture anew.
inline void PressAltEnter(TPlatform& platform, TWindowManager& manager)
{
    platform.GetImpl()->GetMessageQueue()->PostMessage(os::kMainWindowHandle, os::kWmSysKeyDown, os::kVkReturn,
                                                       os::kKeyAltContextBit);
    PumpEvents(platform, manager);
}

// -1 when the texture cannot be read.
inline int OpaquePixels(TTexture* texture)
{
    uint8_t* pixels = nullptr;
    int pitch = 0;
    if (!texture || !texture->Lock(pixels, pitch))
        return -1;
    int opaque = 0;
    for (int y = 0; y < texture->GetHeight(); ++y)
        for (int x = 0; x < texture->GetWidth(); ++x)
            opaque += pixels[(size_t(y) * size_t(pitch) + size_t(x)) * 4 + 3] != 0;
    texture->Unlock();
    return opaque;
}

} // namespace hmtest
