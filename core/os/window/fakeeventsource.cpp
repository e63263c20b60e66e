/*
 * Queues scripted input records under a mutex so a test can feed the message queue. Each builder
 * fills one TInputEvent with its kind and fields and hands it to Push, and Poll returns the
 * records first in, first out. WaitForEvent only checks the queue and otherwise sleeps through
 * SleepMs. Wake only counts its calls, and capture, desktop size and pointer position are plain
 * values that the test sets and reads back.
 */
#include "core/os/window/fakeeventsource.h"

#include "core/os/system/clock.h"
#include "core/os/window/keymap.h"

#include <algorithm>
#include <cstring>

namespace os {

void TFakeEventSource::Push(const TInputEvent& event)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mEvents.push_back(event);
}

void TFakeEventSource::Key(bool down, int vk, bool extended, bool repeat)
{
    TInputEvent e;
    e.kind = down ? TInputKind::kKeyDown : TInputKind::kKeyUp;
    // KeyForVirtualKey supplies the scan code and extended flag that the message queue later uses
    // to tell left modifiers from right ones.
    e.key = KeyForVirtualKey(vk, extended);
    e.repeat = repeat;
    Push(e);
}

void TFakeEventSource::KeyDown(int vk, bool extended, bool repeat)
{
    Key(true, vk, extended, repeat);
}

void TFakeEventSource::KeyUp(int vk, bool extended)
{
    Key(false, vk, extended, false);
}

void TFakeEventSource::Text(std::string_view utf8)
{
    TInputEvent e;
    e.kind = TInputKind::kText;
    // Text longer than kMaxText is cut at kMaxText bytes. The buffer holds kMaxText + 1 zeroed
    // bytes, so the last one stays zero and terminates the record.
    std::memcpy(e.text, utf8.data(), std::min<size_t>(utf8.size(), TInputEvent::kMaxText));
    Push(e);
}

void TFakeEventSource::MouseMove(int x, int y)
{
    TInputEvent e;
    e.kind = TInputKind::kMotion;
    e.x = x;
    e.y = y;
    Push(e);
}

void TFakeEventSource::Button(TMouseButton button, bool down, int x, int y)
{
    TInputEvent e;
    e.kind = down ? TInputKind::kButtonDown : TInputKind::kButtonUp;
    e.button = button;
    e.x = x;
    e.y = y;
    Push(e);
}

void TFakeEventSource::Wheel(int notches)
{
    TInputEvent e;
    e.kind = TInputKind::kWheel;
    e.wheel = notches;
    Push(e);
}

void TFakeEventSource::Window(TWindowChange change, int x, int y)
{
    TInputEvent e;
    e.kind = TInputKind::kWindow;
    e.change = change;
    e.x = x;
    e.y = y;
    Push(e);
}

void TFakeEventSource::DisplayChanged()
{
    TInputEvent e;
    e.kind = TInputKind::kDisplayChanged;
    Push(e);
}

void TFakeEventSource::Quit()
{
    TInputEvent e;
    e.kind = TInputKind::kQuit;
    Push(e);
}

bool TFakeEventSource::Poll(TInputEvent& event)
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
    // This sleeps the whole timeout even if an event is pushed meanwhile, and returns false.
    // MsgWait's loop polls the source again after this returns.
    SleepMs(timeoutMs);
    return false;
}

void TFakeEventSource::Wake()
{
    // Only counted, so a test can check through GetWakeCount that posting or interrupting woke the
    // source.
    mWakes.fetch_add(1);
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

bool TFakeEventSource::GetPointerPosition(int& x, int& y)
{
    std::lock_guard<std::mutex> lock(mMutex);
    x = mPointerX;
    y = mPointerY;
    return mPointerKnown;
}

void TFakeEventSource::SetPointerPosition(int x, int y)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mPointerKnown = true;
    mPointerX = x;
    mPointerY = y;
}

} // namespace os
