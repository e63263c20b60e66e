#include "core/os/system/messagebox.h"

#include "core/os/system/x11messagebox.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace os {
namespace {

bool IsSet(const char* value)
{
    return value && *value;
}

// Headless drivers show nothing, and a test run under them must never wait
// for a dialog nobody sees.
bool IsHeadless()
{
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// A dialog keeps a text on one line however long it is: the text in lines
// a dialog can show, broken at blanks.
std::vector<std::string> WrapForDialog(std::string_view text)
{
    constexpr size_t kLine = 64;
    std::vector<std::string> lines(1);
    for (const char c : text) {
        if (c == '\n') {
            lines.emplace_back();
            continue;
        }
        if (c == ' ' && lines.back().size() >= kLine) {
            lines.emplace_back();
            continue;
        }
        lines.back() += c;
    }
    return lines;
}

// Without X11 (a Wayland session): SDL's own dialog.
bool ShowSdlMessageBox(const std::string& title, const std::vector<std::string>& lines, TMessageBoxKind kind)
{
    uint32_t flags = SDL_MESSAGEBOX_INFORMATION;
    if (kind == TMessageBoxKind::kWarning)
        flags = SDL_MESSAGEBOX_WARNING;
    else if (kind == TMessageBoxKind::kError)
        flags = SDL_MESSAGEBOX_ERROR;
    std::string text;
    for (const std::string& line : lines)
        text += (text.empty() ? "" : "\n") + line;
    return SDL_ShowSimpleMessageBox(flags, title.c_str(), text.c_str(), nullptr) == 0;
}

} // namespace

bool ShowMessageBox(std::string_view title, std::string_view text, TMessageBoxKind kind)
{
    const std::string t(title);
    const std::string m(text);
    std::fprintf(stderr, "%s: %s\n", t.c_str(), m.c_str());
    std::fflush(stderr);
    if (IsHeadless())
        return false;
    const std::vector<std::string> lines = WrapForDialog(m);
    if (IsSet(std::getenv("DISPLAY")) && ShowX11MessageBox(t, lines))
        return true;
    return IsSet(std::getenv("WAYLAND_DISPLAY")) && ShowSdlMessageBox(t, lines, kind);
}

} // namespace os
