#pragma once
// A scripted event source for tests: events are queued by the test and
// handed to the message queue in order. Builders make the SDL records the
// real queue would deliver.

#include "core/os/window/eventsource.h"

#include <deque>
#include <mutex>
#include <string_view>

namespace os {

class TFakeEventSource : public TEventSource {
public:
    void Push(const SDL_Event& event);

    // Builders that queue one event each. Keys come with Num Lock on unless
    // SetNumLock(false) was called.
    void KeyDown(SDL_Scancode scancode, SDL_Keycode keycode = SDLK_UNKNOWN, bool repeat = false);
    void KeyUp(SDL_Scancode scancode, SDL_Keycode keycode = SDLK_UNKNOWN);
    void SetNumLock(bool on) { mNumLock = on; }
    void Text(std::string_view utf8); // at most 31 bytes
    void MouseMove(int x, int y);
    void Button(uint8_t button, bool down, int x, int y);
    void Wheel(int y, bool flipped = false);
    void Window(SDL_WindowEventID id, int data1 = 0, int data2 = 0);
    void Display(SDL_DisplayEventID id);
    void Quit();

    bool Poll(SDL_Event& event) override;
    // Never blocks: with nothing queued it sleeps through os::SleepMs, so a
    // fake clock moves instead of the test waiting.
    bool WaitForEvent(uint32_t timeoutMs) override;
    void Wake() override;
    bool CaptureMouse(bool capture) override;
    void GetDesktopSize(int& width, int& height) override;

    bool IsCaptured() const { return mCaptured; }
    int GetWakeCount() const { return mWakes; }
    void SetDesktopSize(int width, int height);

private:
    void Key(bool down, SDL_Scancode scancode, SDL_Keycode keycode, bool repeat);

    std::mutex mMutex;
    std::deque<SDL_Event> mEvents;
    bool mCaptured = false;
    bool mNumLock = true;
    int mWakes = 0;
    int mDesktopWidth = 1920;
    int mDesktopHeight = 1080;
};

} // namespace os
