/*
 * Sends every new request to the starter installed through SetHttpStarter or, when none is set, to
 * StartCurlTransfer. The starter is one process-wide function guarded by a mutex.
 */
#include "core/os/net/httptransfer.h"

#include "core/os/net/curltransfer.h"

#include <mutex>

namespace os {
namespace {

std::mutex gStarterMutex;
THttpStarter gStarter;

} // namespace

std::unique_ptr<THttpTransfer> StartHttpTransfer(THttpRequestSpec spec)
{
    THttpStarter starter;
    {
        std::lock_guard<std::mutex> lock(gStarterMutex);
        // The starter is copied under the lock and called after the lock is released, so a slow
        // starter never holds up SetHttpStarter.
        starter = gStarter;
    }
    if (starter)
        return starter(std::move(spec));
    return StartCurlTransfer(std::move(spec));
}

void SetHttpStarter(THttpStarter starter)
{
    std::lock_guard<std::mutex> lock(gStarterMutex);
    gStarter = std::move(starter);
}

} // namespace os
