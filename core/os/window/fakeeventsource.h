#pragma once
// A scripted event source for tests: events are queued by the test and
// handed to the message queue in order. Builders make the records the SDL
// source would deliver.

#include "core/os/window/eventsource.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <string_view>

namespace os {

class TFakeEventSource : public TEventSource {
public:
    void Push(const TInputEvent& event);

    // Builders that queue one event each. Keys are named by the code they
    // send (KeyForVirtualKey): 'A', kVkReturn, kVkReturn with `extended`
    // for the keypad's Enter, kVkLShift or kVkRControl for one side.
    void KeyDown(int vk, bool extended = false, bool repeat = false);
    void KeyUp(int vk, bool extended = false);
    void Text(std::string_view utf8); // at most TInputEvent::kMaxText bytes
    void MouseMove(int x, int y);
    void Button(TMouseButton button, bool down, int x, int y);
    void Wheel(int notches);
    void Window(TWindowChange change, int x = 0, int y = 0);
    void DisplayChanged();
    void Quit();

    bool Poll(TInputEvent& event) override;
    // Never blocks: with nothing queued it sleeps through os::SleepMs, so a
    // fake clock moves instead of the test waiting.
    bool WaitForEvent(uint32_t timeoutMs) override;
    void Wake() override;
    bool CaptureMouse(bool capture) override;
    void GetDesktopSize(int& width, int& height) override;
    // The position SetPointerPosition gave; false before any.
    bool GetPointerPosition(int& x, int& y) override;

    bool IsCaptured() const { return mCaptured; }
    int GetWakeCount() const { return mWakes.load(); }
    void SetDesktopSize(int width, int height);
    // Where the pointer rests on the desktop, without any event.
    void SetPointerPosition(int x, int y);

private:
    void Key(bool down, int vk, bool extended, bool repeat);

    std::mutex mMutex;
    std::deque<TInputEvent> mEvents;
    bool mCaptured = false;
    std::atomic<int> mWakes{0}; // Wake comes from any thread
    int mDesktopWidth = 1920;
    int mDesktopHeight = 1080;
    bool mPointerKnown = false;
    int mPointerX = 0;
    int mPointerY = 0;
};

} // namespace os
