#pragma once
// The display failure line shared by the display modules: "DX Error: %s
// (0x%x), File %s, Line %d" with an empty text, the result code, the module
// name ("dxdisplayhandler", "directx", "ddutil") and the call site's line.
// An out-of-video-memory result first switches the renderer to its
// low-video-memory mode.

#include "core/os/display/displayresult.h"

void LogDxError(os::TResult result, const char* module, int line);

// LogDxError for a failed result; answers whether it failed.
inline bool CheckDx(os::TResult result, const char* module, int line)
{
    if (os::Succeeded(result))
        return false;
    LogDxError(result, module, line);
    return true;
}
