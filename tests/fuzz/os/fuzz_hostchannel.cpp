// The host channel: whatever a host writes, in pieces, with the game sending
// and the host closing or reading at any point. The game's send buffer is
// made small so its backlog builds up quickly. The input is a list of
// steps, each one byte and its data:
//   0: the host writes the next n bytes (n the following byte)
//   1: the game takes every complete record
//   2: the game sends a record
//   3: the host shuts its writing side
//   4: the host reads what is waiting for it
//   other: the game asks whether the host is gone
// At the end the host closes and the game reads until it sees the host
// gone; by then it must have taken every whole record the host wrote.
#include "tests/fuzz/fuzzsupport.h"

#include "core/os/host/hostchannel.h"

#include <algorithm>
#include <sys/socket.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return 0;
    const int host = fds[1];
    const int small = 1; // the system raises it to its minimum
    setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    os::THostChannel channel;
    if (!channel.Open(fds[0])) {
        close(fds[0]);
        close(host);
        return 0;
    }
    os::THostMessage message;
    size_t written = 0;
    size_t received = 0;
    bool hostWrites = true;
    auto receiveAll = [&] {
        while (channel.Receive(message))
            ++received;
    };
    size_t at = 0;
    uint32_t sent = 0;
    while (at < size) {
        const uint8_t step = data[at++];
        switch (step % 8) {
        case 0: {
            const size_t wanted = at < size ? data[at++] : 0;
            const size_t n = std::min(wanted, size - at);
            if (n > 0 && hostWrites) {
                const ssize_t result = send(host, data + at, n, MSG_NOSIGNAL | MSG_DONTWAIT);
                if (result > 0)
                    written += size_t(result);
            }
            at += n;
            break;
        }
        case 1:
            receiveAll();
            break;
        case 2:
            channel.Send({0x400u + sent, sent, -int32_t(sent)});
            ++sent;
            break;
        case 3:
            shutdown(host, SHUT_WR);
            hostWrites = false;
            break;
        case 4: {
            uint8_t sink[4096];
            while (recv(host, sink, sizeof sink, MSG_DONTWAIT) > 0) {
            }
            break;
        }
        default:
            channel.IsGone();
            break;
        }
    }
    close(host);
    for (size_t i = 0; i < written / os::THostChannel::kRecordSize + 100 && !channel.IsGone(); ++i)
        receiveAll();
    // A closed host must be noticed, and nothing it said may be lost.
    if (!channel.IsGone() || received != written / os::THostChannel::kRecordSize)
        __builtin_trap();
    return 0;
}
