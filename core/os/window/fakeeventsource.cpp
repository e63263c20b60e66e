#include "core/os/window/fakeeventsource.h"

#include "core/os/system/clock.h"

#include <algorithm>
#include <cstring>

namespace os {

void TFakeEventSource::Push(const SDL_Event& event)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mEvents.push_back(event);
}

void TFakeEventSource::Key(bool down, SDL_Scancode scancode, SDL_Keycode keycode, bool repeat)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = keycode;
    e.key.keysym.mod = mNumLock ? KMOD_NUM : KMOD_NONE;
    Push(e);
}

void TFakeEventSource::KeyDown(SDL_Scancode scancode, SDL_Keycode keycode, bool repeat)
{
    Key(true, scancode, keycode, repeat);
}

void TFakeEventSource::KeyUp(SDL_Scancode scancode, SDL_Keycode keycode)
{
    Key(false, scancode, keycode, false);
}

void TFakeEventSource::Text(std::string_view utf8)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    const size_t n = std::min(utf8.size(), sizeof e.text.text - 1);
    std::memcpy(e.text.text, utf8.data(), n);
    Push(e);
}

void TFakeEventSource::MouseMove(int x, int y)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    Push(e);
}

void TFakeEventSource::Button(uint8_t button, bool down, int x, int y)
{
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    Push(e);
}

void TFakeEventSource::Wheel(int y, bool flipped)
{
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = y;
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    Push(e);
}

void TFakeEventSource::Window(SDL_WindowEventID id, int data1, int data2)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = static_cast<uint8_t>(id);
    e.window.data1 = data1;
    e.window.data2 = data2;
    Push(e);
}

void TFakeEventSource::Display(SDL_DisplayEventID id)
{
    SDL_Event e{};
    e.type = SDL_DISPLAYEVENT;
    e.display.event = static_cast<uint8_t>(id);
    Push(e);
}

void TFakeEventSource::Quit()
{
    SDL_Event e{};
    e.type = SDL_QUIT;
    Push(e);
}

bool TFakeEventSource::Poll(SDL_Event& event)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mEvents.empty())
        return false;
    event = mEvents.front();
    mEvents.pop_front();
    return true;
}

bool TFakeEventSource::WaitForEvent(uint32_t timeoutMs)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!mEvents.empty())
            return true;
    }
    SleepMs(timeoutMs);
    return false;
}

void TFakeEventSource::Wake()
{
    std::lock_guard<std::mutex> lock(mMutex);
    ++mWakes;
}

bool TFakeEventSource::CaptureMouse(bool capture)
{
    mCaptured = capture;
    return true;
}

void TFakeEventSource::GetDesktopSize(int& width, int& height)
{
    width = mDesktopWidth;
    height = mDesktopHeight;
}

void TFakeEventSource::SetDesktopSize(int width, int height)
{
    mDesktopWidth = width;
    mDesktopHeight = height;
}

} // namespace os
