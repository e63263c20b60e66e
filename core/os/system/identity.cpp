/*
 * Provides random bytes and an adapter hardware address, each from the kernel unless a test hook
 * is installed. Both hooks sit under one mutex. Callers copy a hook under the lock and run it
 * after releasing the lock, so a hook may replace itself without deadlock and a slow hook does not
 * hold up the setters. NewGuidBytes builds on RandomBytes and adds a fallback of its own.
 */
#include "core/os/system/identity.h"

#include "core/os/system/clock.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/random.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace os {
namespace {

std::mutex gHookMutex;
std::function<bool(void*, size_t)> gRandomSource;
std::function<std::optional<std::array<uint8_t, 8>>()> gAdapterSource;

bool KernelRandom(void* out, size_t size)
{
    auto* p = static_cast<uint8_t*>(out);
    size_t done = 0;
    // getrandom may return fewer bytes than asked, or be interrupted, so the loop asks again for
    // the rest until the buffer is full. Any other error fails the whole call.
    while (done < size) {
        const ssize_t n = getrandom(p + done, size - done, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

std::optional<std::array<uint8_t, 8>> SystemAdapterAddress()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return std::nullopt;

    struct Candidate {
        std::string name;
        std::array<uint8_t, 8> address;
    };
    std::vector<Candidate> found;
    for (ifaddrs* it = list; it; it = it->ifa_next) {
        // Only link-layer (AF_PACKET) entries carry a hardware address, and loopback is left out.
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_PACKET || (it->ifa_flags & IFF_LOOPBACK))
            continue;
        const auto* ll = reinterpret_cast<const sockaddr_ll*>(it->ifa_addr);
        if (ll->sll_halen == 0)
            continue;
        Candidate c{it->ifa_name ? it->ifa_name : "", {}};
        // At most eight bytes are copied into a zeroed array, so a six-byte address is followed by
        // two zeros.
        std::memcpy(c.address.data(), ll->sll_addr, std::min<size_t>(ll->sll_halen, 8));
        // An all-zero address is skipped like an adapter with none.
        if (std::all_of(c.address.begin(), c.address.end(), [](uint8_t b) { return b == 0; }))
            continue;
        found.push_back(c);
    }
    freeifaddrs(list);
    if (found.empty())
        return std::nullopt;
    // Sorting by name makes the choice independent of the order the kernel lists adapters in: with
    // eth0 and wlan0, eth0 is returned.
    std::sort(found.begin(), found.end(),
              [](const Candidate& a, const Candidate& b) { return a.name < b.name; });
    return found.front().address;
}

} // namespace

bool RandomBytes(void* out, size_t size)
{
    std::function<bool(void*, size_t)> source;
    {
        std::lock_guard lock(gHookMutex);
        source = gRandomSource;
    }
    return source ? source(out, size) : KernelRandom(out, size);
}

std::array<uint8_t, 16> NewGuidBytes()
{
    std::array<uint8_t, 16> guid{};
    if (RandomBytes(guid.data(), guid.size()))
        return guid;
    // The kernel refused: still hand out distinct values within this run.
    static std::atomic<uint32_t> counter{0};
    // Each fallback call takes its own counter value, starting at 1, so calls in one run differ
    // even within the same millisecond.
    const uint32_t words[4] = {TimeGetTime(), counter.fetch_add(1) + 1, 0x9e3779b9u,
                               static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&counter))};
    std::memcpy(guid.data(), words, sizeof words);
    return guid;
}

std::optional<std::array<uint8_t, 8>> FirstAdapterAddress()
{
    std::function<std::optional<std::array<uint8_t, 8>>()> source;
    {
        std::lock_guard lock(gHookMutex);
        source = gAdapterSource;
    }
    return source ? source() : SystemAdapterAddress();
}

void SetRandomSource(std::function<bool(void*, size_t)> source)
{
    std::lock_guard lock(gHookMutex);
    gRandomSource = std::move(source);
}

void SetAdapterSource(std::function<std::optional<std::array<uint8_t, 8>>()> source)
{
    std::lock_guard lock(gHookMutex);
    gAdapterSource = std::move(source);
}

} // namespace os
