#pragma once
// Physical keys to virtual-key codes, with the set-1 scan code and the
// extended-key flag that the key data of key messages carries.

#include "core/os/window/inputevent.h"

namespace os {

// `scancode` is an SDL scan code, `keycode` the SDL key code of the current
// layout. Letters and digits follow the layout (so AZERTY's A key is 'A');
// every other key is taken by position. With Num Lock off the keypad's
// digits and point are the navigation keys they are labelled with.
TVirtualKey VirtualKeyFromSdl(int scancode, int keycode, bool numLock = true);

// The key that sends `vk` on a US layout with Num Lock on, for building
// input by hand. `extended` chooses between two keys of one code (Enter and
// the keypad's Enter); a code only one key sends comes with that key's own
// flag. The sided codes kVkLShift .. kVkRMenu name the left or right Shift,
// Ctrl and Alt keys. A code no key sends comes back with scan code 0.
TVirtualKey KeyForVirtualKey(int vk, bool extended = false);

} // namespace os
