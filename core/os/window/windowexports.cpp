/*
 * Bridges the C entry points to the window registry. Find and post pass straight through.
 * Registration wraps the module's C callback and context in a poster, then keeps the owning
 * registration object in a handle-keyed map until HmUnregisterWindow removes it.
 */
#include "core/os/window/windowexports.h"

#include "core/os/window/windowregistry.h"

#include <map>
#include <memory>
#include <mutex>

namespace {

// Registrations made through the C entry points, by handle.
std::mutex gModuleMutex;
std::map<uint32_t, std::unique_ptr<os::TWindowRegistration>> gModuleWindows;

} // namespace

extern "C" {

uint32_t HmFindWindow(const char* className)
{
    return className ? os::FindWindow(className) : 0;
}

int HmPostMessage(uint32_t window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    return os::PostMessage(window, message, wParam, lParam) ? 1 : 0;
}

uint32_t HmRegisterWindow(const char* className, THmWindowPost post, void* context)
{
    if (!className || !post)
        return 0;
    auto registration =
        std::make_unique<os::TWindowRegistration>(className, [post, context](const os::TMessage& message) {
            return post(context, message.window, message.message, message.wParam, message.lParam) != 0;
        });
    const uint32_t handle = registration->GetHandle();
    // A zero handle means the registry refused the registration; the object is dropped on return
    // and the caller gets 0.
    if (handle == 0)
        return 0;
    std::lock_guard<std::mutex> lock(gModuleMutex);
    gModuleWindows[handle] = std::move(registration);
    return handle;
}

void HmUnregisterWindow(uint32_t window)
{
    // The registration is moved out so that its destructor runs after gModuleMutex is released,
    // since that destructor waits for any post in progress.
    std::unique_ptr<os::TWindowRegistration> registration;
    {
        std::lock_guard<std::mutex> lock(gModuleMutex);
        auto found = gModuleWindows.find(window);
        if (found == gModuleWindows.end())
            return;
        registration = std::move(found->second);
        gModuleWindows.erase(found);
    }
}

} // extern "C"
