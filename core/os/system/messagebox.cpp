#include "core/os/system/messagebox.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace os {
namespace {

// Headless drivers and sessions without a display server cannot show a
// dialog; asking SDL anyway would only fail after a delay.
bool HasDisplay()
{
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0))
        return false;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// The system's dialog keeps a text on one line however long it is: break
// it at blanks into lines a dialog can show.
std::string WrapForDialog(std::string_view text)
{
    constexpr size_t kLine = 64;
    std::string out(text);
    size_t lineStart = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '\n')
            lineStart = i + 1;
        else if (out[i] == ' ' && i - lineStart >= kLine) {
            out[i] = '\n';
            lineStart = i + 1;
        }
    }
    return out;
}

} // namespace

bool ShowMessageBox(std::string_view title, std::string_view text, TMessageBoxKind kind)
{
    const std::string t(title);
    const std::string m(text);
    if (HasDisplay()) {
        uint32_t flags = SDL_MESSAGEBOX_INFORMATION;
        if (kind == TMessageBoxKind::kWarning)
            flags = SDL_MESSAGEBOX_WARNING;
        else if (kind == TMessageBoxKind::kError)
            flags = SDL_MESSAGEBOX_ERROR;
        if (SDL_ShowSimpleMessageBox(flags, t.c_str(), WrapForDialog(m).c_str(), nullptr) == 0)
            return true;
    }
    std::fprintf(stderr, "%s: %s\n", t.c_str(), m.c_str());
    std::fflush(stderr);
    return false;
}

} // namespace os
