/*
 * Logs a failed display result with its code, module and call line, first telling the renderer
 * when video memory ran out.
 */
#include "core/graphics/display/dxerror.h"

#include "core/graphics/display/renderer.h"
#include "core/platform/log.h"

void LogDxError(os::TResult result, const char* module, int line)
{
    if (result == os::kResultOutOfVideoMemory) {
        if (TRenderer* renderer = GetRenderer())
            renderer->OnOutOfVideoMemory();
    }
    LogMessage("DX Error: %s (0x%x), File %s, Line %d", "", unsigned(result), module, line);
}
