#pragma once
// SDL's events in the OS layer's input terms. Internal to the window layer
// (and its tests): nothing above the OS layer includes this header.

#include "core/os/window/inputevent.h"

#include <SDL2/SDL_events.h>

namespace os {

// False for events the message queue has no use for. Keys are mapped with
// the layout's key code and the Num Lock state the event carries.
bool InputEventFromSdl(const SDL_Event& event, TInputEvent& out);

} // namespace os
