/*
 * Passes text to and from SDL's clipboard, copying SDL's returned buffer into a std::string and
 * freeing it.
 */
#include "core/os/window/clipboard.h"

#include "core/os/system/oslog.h"

#include <SDL2/SDL.h>

namespace os {

bool SetClipboardText(std::string_view text)
{
    // SDL takes a NUL-terminated string; the owned copy supplies the terminator a view lacks.
    const std::string copy(text.substr(0, text.find('\0')));
    if (SDL_SetClipboardText(copy.c_str()) != 0) {
        ReportFailure("Clipboard: cannot set text: %s", SDL_GetError());
        return false;
    }
    return true;
}

std::string GetClipboardText()
{
    if (!SDL_HasClipboardText())
        return {};
    char* text = SDL_GetClipboardText();
    if (!text)
        return {};
    std::string result(text);
    SDL_free(text);
    return result;
}

} // namespace os
