#pragma once
// The process's windows by handle and class name, so that another thread
// (or a module loaded into the process) can find a window and post to it as
// it would on the desktop: FindWindow by class name, PostMessage to a
// handle, a null handle meaning the calling thread's own window.
//
// A window registers a poster, the function that appends a posted message
// to its queue; the registration lives as long as the RAII owner. Every
// function here may be called from any thread. Unregistering waits for a
// post in progress to that window, so a poster never runs after its owner
// has gone.

#include "core/os/window/messages.h"

#include <cstdint>
#include <functional>
#include <string>

namespace os {

class TMessageQueue;

// Appends one posted message; false when the queue refuses it (full).
using TWindowPoster = std::function<bool(const TMessage& message)>;

class TWindowRegistration {
public:
    // Registers a window of `className` owned by the calling thread. With
    // `handle` 0 a fresh handle is chosen; a handle already in use makes an
    // empty registration (GetHandle answers 0).
    TWindowRegistration(std::string className, TWindowPoster poster, uint32_t handle = 0);
    ~TWindowRegistration();
    TWindowRegistration(const TWindowRegistration&) = delete;
    TWindowRegistration& operator=(const TWindowRegistration&) = delete;

    uint32_t GetHandle() const { return mHandle; }

private:
    uint32_t mHandle = 0;
};

// A poster that appends to `queue` (which must outlive the registration).
TWindowPoster MakeQueuePoster(TMessageQueue& queue);

// The first registered window of exactly `className` (case-sensitive, in
// registration order); 0 when none.
uint32_t FindWindow(const std::string& className);

// Posts to `window`; 0 posts to the calling thread's first window. False
// for an unknown handle, a thread without a window, or a full queue.
bool PostMessage(uint32_t window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Whether `window` is registered.
bool IsWindow(uint32_t window);

} // namespace os
