#pragma once
// Where the message queue gets its raw input: SDL's event queue in the
// program, a scripted fake in tests. Both hand over TInputEvent records and
// the queue does all translation into messages, so a fake exercises the same
// code as a real session.

#include "core/os/window/inputevent.h"

#include <cstdint>

namespace os {

class TEventSource {
public:
    virtual ~TEventSource() = default;
    // Takes the next raw event; false when none is waiting. Main thread.
    virtual bool Poll(TInputEvent& event) = 0;
    // Blocks until an event is waiting, Wake is called or `timeoutMs`
    // passed; true when one is waiting. Main thread.
    virtual bool WaitForEvent(uint32_t timeoutMs) = 0;
    // Ends a WaitForEvent early. Any thread.
    virtual void Wake() = 0;
    // Keeps pointer input flowing to the window while the pointer is
    // outside it. False when the system cannot do it.
    virtual bool CaptureMouse(bool capture) = 0;
    // Size of the desktop, for display-change messages.
    virtual void GetDesktopSize(int& width, int& height) = 0;
    // Where the pointer is on the desktop now, whatever window it is over;
    // false when the system cannot tell.
    virtual bool GetPointerPosition(int& x, int& y) = 0;
};

// SDL's event queue. Starts SDL's event subsystem for its lifetime.
class TSdlEventSource : public TEventSource {
public:
    TSdlEventSource();
    ~TSdlEventSource() override;
    TSdlEventSource(const TSdlEventSource&) = delete;
    TSdlEventSource& operator=(const TSdlEventSource&) = delete;

    // False when SDL's event subsystem could not start (then Poll answers
    // nothing and waits sleep).
    bool IsReady() const { return mReady; }

    bool Poll(TInputEvent& event) override;
    bool WaitForEvent(uint32_t timeoutMs) override;
    void Wake() override;
    bool CaptureMouse(bool capture) override;
    void GetDesktopSize(int& width, int& height) override;
    bool GetPointerPosition(int& x, int& y) override;

private:
    bool mReady = false;
    uint32_t mWakeType = 0; // registered event type of our wake-ups
    bool mPumped = false;   // the current drain asked the window system
    uint64_t mPumpedAt = 0; // when it was last asked (SDL's milliseconds)
};

} // namespace os
