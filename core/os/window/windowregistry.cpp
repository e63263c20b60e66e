/*
 * Keeps every registered window as an entry in one vector under a single mutex. Registrations add
 * and remove entries, while find, post and the handle check scan the vector in registration order.
 * Because a poster is called with that mutex held, destroying a registration blocks until any post
 * to it has returned.
 */
#include "core/os/window/windowregistry.h"

#include "core/os/system/clock.h"
#include "core/os/system/oslog.h"
#include "core/os/window/messagequeue.h"

#include <mutex>
#include <thread>
#include <vector>

namespace os {
namespace {

struct TEntry {
    uint32_t handle = 0;
    std::string className;
    std::thread::id owner;
    TWindowPoster poster;
};

// Posts run under the lock: a registration cannot end while its poster is
// being called. Posters only take their own queue's lock, never this one.
std::mutex gMutex;
std::vector<TEntry> gEntries;
uint32_t gNextHandle = 0x100; // below it: handles the program fixes itself

// Linear scan; callers must already hold gMutex.
bool InUse(uint32_t handle)
{
    for (const TEntry& entry : gEntries) {
        if (entry.handle == handle)
            return true;
    }
    return false;
}

} // namespace

TWindowRegistration::TWindowRegistration(std::string className, TWindowPoster poster, uint32_t handle)
{
    std::lock_guard<std::mutex> lock(gMutex);
    if (handle == 0) {
        // Counts up from gNextHandle. The loop skips 0 once the counter wraps past 0xFFFFFFFF, and
        // it skips any handle still held, such as one the program fixed itself.
        do
            handle = gNextHandle++;
        while (handle == 0 || InUse(handle));
    } else if (InUse(handle)) {
        ReportFailure("Window registry: handle %u already in use", handle);
        return;
    }
    gEntries.push_back({handle, std::move(className), std::this_thread::get_id(), std::move(poster)});
    mHandle = handle;
}

TWindowRegistration::~TWindowRegistration()
{
    // An empty registration never added an entry, so there is nothing to erase.
    if (mHandle == 0)
        return;
    std::lock_guard<std::mutex> lock(gMutex);
    std::erase_if(gEntries, [this](const TEntry& entry) { return entry.handle == mHandle; });
}

TWindowPoster MakeQueuePoster(TMessageQueue& queue)
{
    return [&queue](const TMessage& message) {
        return queue.PostMessage(message.window, message.message, message.wParam, message.lParam);
    };
}

uint32_t FindWindow(const std::string& className)
{
    std::lock_guard<std::mutex> lock(gMutex);
    for (const TEntry& entry : gEntries) {
        if (entry.className == className)
            return entry.handle;
    }
    return 0;
}

bool PostMessage(uint32_t window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    std::lock_guard<std::mutex> lock(gMutex);
    const std::thread::id self = std::this_thread::get_id();
    for (const TEntry& entry : gEntries) {
        // With window 0 the first entry owned by the calling thread is taken; otherwise the entry
        // with that handle is taken.
        if (window == 0 ? entry.owner != self : entry.handle != window)
            continue;
        TMessage posted;
        posted.window = window;
        posted.message = message;
        posted.wParam = wParam;
        posted.lParam = lParam;
        posted.time = TimeGetTime();
        // An empty poster counts as a refused post.
        return entry.poster && entry.poster(posted);
    }
    return false;
}

bool IsWindow(uint32_t window)
{
    std::lock_guard<std::mutex> lock(gMutex);
    // 0 is turned away before the scan, as no entry ever holds it.
    return window != 0 && InUse(window);
}

} // namespace os
