/*
 * Base-class host behaviour, plus the process-wide choice of which host answers. GetRendererHost
 * checks on every call, so installing or clearing a host takes effect at once: first the host set
 * through SetRendererHost, then the platform's, then a static plain instance. The overlay text
 * drawer is a separate global function pointer, stored and read as given.
 */
#include "core/graphics/display/rendererhost.h"

#include "core/graphics/display/platformrendererhost.h"

#include "core/os/system/clock.h"
#include "core/os/system/messagebox.h"

#include <cstdlib>

namespace {

TRendererHost gPlainHost;
TRendererHost* gHost = nullptr;
TOverlayTextDrawer gOverlayTextDrawer = nullptr;

} // namespace

void TRendererHost::ShowMessageBox(const char* caption, const char* text, TBoxIcon icon)
{
    // kNone, and any other value, falls through to an information box.
    const os::TMessageBoxKind kind = icon == TBoxIcon::kError         ? os::TMessageBoxKind::kError
                                     : icon == TBoxIcon::kExclamation ? os::TMessageBoxKind::kWarning
                                                                      : os::TMessageBoxKind::kInformation;
    os::ShowMessageBox(caption, text, kind);
}

void TRendererHost::ExitProcess(int code)
{
    std::exit(code);
}

void TRendererHost::Sleep(uint32_t ms)
{
    os::SleepMs(ms);
}

void SetOverlayTextDrawer(TOverlayTextDrawer drawer)
{
    gOverlayTextDrawer = drawer;
}

TOverlayTextDrawer GetOverlayTextDrawer()
{
    return gOverlayTextDrawer;
}

TRendererHost& GetRendererHost()
{
    if (gHost)
        return *gHost;
    TRendererHost* platform = GetPlatformRendererHost();
    // A null platform host leaves the static plain instance, which never changes.
    return platform ? *platform : gPlainHost;
}

void SetRendererHost(TRendererHost* host)
{
    gHost = host;
}
