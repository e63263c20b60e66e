/*
 * Turns one SDL event into the window layer's TInputEvent, or reports that the message queue has
 * no use for it. Window changes and mouse buttons are looked up in small constant tables, so an
 * SDL code missing from a table is dropped rather than mapped to a default. Keys go through
 * VirtualKeyFromSdl and text input is copied byte for byte. A raw system event counts only when
 * TX11WindowWatch says it marks the window's destruction.
 */
#include "core/os/window/sdlinput.h"

#include "core/os/window/keymap.h"
#include "core/os/window/x11windowwatch.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace os {
namespace {

struct TWindowRow {
    SDL_WindowEventID id;
    TWindowChange change;
};

// Order does not matter; the lookup is a linear search on the SDL id, and an id missing here makes
// FromWindowEvent return false.
constexpr TWindowRow kWindowChanges[] = {
    {SDL_WINDOWEVENT_SHOWN, TWindowChange::kShown},
    {SDL_WINDOWEVENT_EXPOSED, TWindowChange::kExposed},
    {SDL_WINDOWEVENT_MOVED, TWindowChange::kMoved},
    {SDL_WINDOWEVENT_SIZE_CHANGED, TWindowChange::kSizeChanged},
    {SDL_WINDOWEVENT_MINIMIZED, TWindowChange::kMinimized},
    {SDL_WINDOWEVENT_MAXIMIZED, TWindowChange::kMaximized},
    {SDL_WINDOWEVENT_RESTORED, TWindowChange::kRestored},
    {SDL_WINDOWEVENT_ENTER, TWindowChange::kPointerEntered},
    {SDL_WINDOWEVENT_LEAVE, TWindowChange::kPointerLeft},
    {SDL_WINDOWEVENT_FOCUS_GAINED, TWindowChange::kFocusGained},
    {SDL_WINDOWEVENT_FOCUS_LOST, TWindowChange::kFocusLost},
    {SDL_WINDOWEVENT_CLOSE, TWindowChange::kClose},
};

struct TButtonRow {
    uint8_t sdl;
    TMouseButton button;
};

constexpr TButtonRow kButtons[] = {
    {SDL_BUTTON_LEFT, TMouseButton::kLeft},   {SDL_BUTTON_MIDDLE, TMouseButton::kMiddle},
    {SDL_BUTTON_RIGHT, TMouseButton::kRight}, {SDL_BUTTON_X1, TMouseButton::kX1},
    {SDL_BUTTON_X2, TMouseButton::kX2},
};

bool FromWindowEvent(const SDL_WindowEvent& event, TInputEvent& out)
{
    // Display changes become their own kind with no position data, so this check has to come
    // before the table lookup.
    if (event.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) {
        out.kind = TInputKind::kDisplayChanged;
        return true;
    }
    const auto row = std::find_if(std::begin(kWindowChanges), std::end(kWindowChanges),
                                  [&](const TWindowRow& r) { return r.id == event.event; });
    if (row == std::end(kWindowChanges))
        return false;
    out.kind = TInputKind::kWindow;
    out.change = row->change;
    // The two data fields are copied whatever the change; only some changes give them meaning,
    // such as the new position for kMoved or the new size for kSizeChanged.
    out.x = event.data1;
    out.y = event.data2;
    return true;
}

bool FromButton(const SDL_MouseButtonEvent& event, TInputEvent& out)
{
    const auto row = std::find_if(std::begin(kButtons), std::end(kButtons),
                                  [&](const TButtonRow& r) { return r.sdl == event.button; });
    // Buttons outside the five listed make the whole event count as unused, so no button message
    // is produced for them.
    if (row == std::end(kButtons))
        return false;
    out.kind = event.type == SDL_MOUSEBUTTONDOWN ? TInputKind::kButtonDown : TInputKind::kButtonUp;
    out.button = row->button;
    out.x = event.x;
    out.y = event.y;
    return true;
}

} // namespace

bool InputEventFromSdl(const SDL_Event& event, TInputEvent& out)
{
    // Clearing first means fields that a kind does not set read as their defaults, and the text
    // buffer starts zeroed.
    out = TInputEvent{};
    switch (event.type) {
    case SDL_WINDOWEVENT:
        return FromWindowEvent(event.window, out);
    case SDL_SYSWMEVENT:
        // Every other system event from the window manager is ignored.
        if (!TX11WindowWatch::IsDestroyed(event))
            return false;
        out.kind = TInputKind::kWindow;
        out.change = TWindowChange::kDestroyed;
        return true;
    case SDL_DISPLAYEVENT:
        out.kind = TInputKind::kDisplayChanged;
        return true;
    case SDL_QUIT:
        out.kind = TInputKind::kQuit;
        return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        out.kind = event.type == SDL_KEYDOWN ? TInputKind::kKeyDown : TInputKind::kKeyUp;
        out.key = VirtualKeyFromSdl(event.key.keysym.scancode, event.key.keysym.sym,
                                    (event.key.keysym.mod & KMOD_NUM) != 0);
        out.repeat = event.key.repeat != 0;
        return true;
    case SDL_TEXTINPUT: {
        out.kind = TInputKind::kText;
        // strnlen stops at SDL's buffer size even without a terminator; longer text is cut to
        // kMaxText bytes, and bytes past the copy keep the zeroes from the reset.
        const size_t size = strnlen(event.text.text, sizeof event.text.text);
        std::memcpy(out.text, event.text.text, std::min<size_t>(size, TInputEvent::kMaxText));
        return true;
    }
    case SDL_MOUSEMOTION:
        out.kind = TInputKind::kMotion;
        out.x = event.motion.x;
        out.y = event.motion.y;
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return FromButton(event.button, out);
    case SDL_MOUSEWHEEL:
        out.kind = TInputKind::kWheel;
        out.wheel = event.wheel.y;
        // Negating the most negative value would overflow; no wheel turns
        // that far in one event anyway.
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            out.wheel = out.wheel == INT32_MIN ? INT32_MAX : -out.wheel;
        return true;
    default:
        return false;
    }
}

} // namespace os
