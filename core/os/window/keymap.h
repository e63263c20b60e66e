#pragma once
// Physical keys to virtual-key codes, with the set-1 scan code and the
// extended-key flag that the key data of key messages carries.

#include <cstdint>

namespace os {

struct TVirtualKey {
    int vk = 0;       // 0: the key has no virtual-key code here
    uint8_t scan = 0; // set-1 make code
    bool extended = false;
};

// `scancode` is an SDL scan code, `keycode` the SDL key code of the current
// layout. Letters and digits follow the layout (so AZERTY's A key is 'A');
// every other key is taken by position. With Num Lock off the keypad's
// digits and point are the navigation keys they are labelled with.
TVirtualKey VirtualKeyFromSdl(int scancode, int keycode, bool numLock = true);

} // namespace os
