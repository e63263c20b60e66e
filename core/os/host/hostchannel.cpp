#include "core/os/host/hostchannel.h"

#include "core/os/system/oslog.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace os {
namespace {

void PutWord(uint32_t value, uint8_t* out)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetWord(const uint8_t* in)
{
    return static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8) |
           (static_cast<uint32_t>(in[2]) << 16) | (static_cast<uint32_t>(in[3]) << 24);
}

// What the descriptor must be before we talk through it: anything else
// (a file, a pipe, a network or datagram socket, a listening socket, a
// number that names nothing) is not a host.
bool IsConnectedLocalStream(int fd)
{
    if (fcntl(fd, F_GETFD) < 0)
        return false;
    int type = 0;
    socklen_t length = sizeof type;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM)
        return false;
    sockaddr_storage address{};
    length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 || address.ss_family != AF_UNIX)
        return false;
    length = sizeof address;
    return getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
}

} // namespace

THostChannel::~THostChannel()
{
    Close();
}

bool THostChannel::Open(int fd)
{
    if (mFd >= 0 || fd < 0) {
        ReportFailure("Host channel: descriptor %d refused", fd);
        return false;
    }
    if (!IsConnectedLocalStream(fd)) {
        ReportFailure("Host channel: descriptor %d is not a connected local stream socket", fd);
        return false;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0 || fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
        ReportFailure("Host channel: descriptor %d cannot be set up (%s)", fd, std::strerror(errno));
        return false;
    }
    mFd = fd;
    mGone = false;
    mSendClosed = false;
    mInStart = mInEnd = 0;
    mOut.clear();
    return true;
}

void THostChannel::Close()
{
    if (mFd >= 0)
        close(mFd);
    mFd = -1;
    mGone = true;
    mOut.clear();
    mInStart = mInEnd = 0;
}

void THostChannel::MarkGone()
{
    mGone = true;
    mSendClosed = true;
    mOut.clear();
}

void THostChannel::Encode(const THostMessage& message, uint8_t* record)
{
    PutWord(message.message, record);
    PutWord(message.wParam, record + 4);
    PutWord(static_cast<uint32_t>(message.lParam), record + 8);
}

THostMessage THostChannel::Decode(const uint8_t* record)
{
    THostMessage message;
    message.message = GetWord(record);
    message.wParam = GetWord(record + 4);
    message.lParam = static_cast<int32_t>(GetWord(record + 8));
    return message;
}

void THostChannel::Flush()
{
    size_t sent = 0;
    while (sent < mOut.size()) {
        const ssize_t result = send(mFd, mOut.data() + sent, mOut.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (result > 0) {
            sent += static_cast<size_t>(result);
            continue;
        }
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // The host no longer reads (EPIPE, a reset): what we meant to say is
        // lost, but what it said before it closed is still in our receive
        // queue, so only the sending side ends here.
        mSendClosed = true;
        mOut.clear();
        return;
    }
    mOut.erase(mOut.begin(), mOut.begin() + static_cast<std::ptrdiff_t>(sent));
}

bool THostChannel::Send(const THostMessage& message)
{
    if (mFd < 0 || mGone || mSendClosed)
        return false;
    if (mOut.size() + kRecordSize > kMaxBacklog) {
        // The host has stopped reading: dropping whole records keeps the
        // stream in step, where a cut record would not.
        Flush();
        if (mSendClosed || mOut.size() + kRecordSize > kMaxBacklog) {
            ReportFailure("Host channel: host is not reading, message 0x%x dropped", message.message);
            return false;
        }
    }
    uint8_t record[kRecordSize];
    Encode(message, record);
    mOut.insert(mOut.end(), record, record + kRecordSize);
    Flush();
    return !mSendClosed;
}

bool THostChannel::Receive(THostMessage& message)
{
    if (mFd < 0)
        return false;
    if (mOut.size() > 0 && !mSendClosed)
        Flush();
    if (mInEnd - mInStart < kRecordSize && !mGone) {
        // Keep the unfinished record at the front so the rest of the buffer
        // can take whole records.
        std::memmove(mIn, mIn + mInStart, mInEnd - mInStart);
        mInEnd -= mInStart;
        mInStart = 0;
        for (;;) {
            const ssize_t result = recv(mFd, mIn + mInEnd, sizeof mIn - mInEnd, MSG_DONTWAIT);
            if (result > 0) {
                mInEnd += static_cast<size_t>(result);
                break;
            }
            if (result < 0 && errno == EINTR)
                continue;
            if (result < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            MarkGone();
            break;
        }
    }
    if (mInEnd - mInStart < kRecordSize) {
        if (mGone)
            mInStart = mInEnd = 0;
        return false;
    }
    message = Decode(mIn + mInStart);
    mInStart += kRecordSize;
    return true;
}

bool THostChannel::IsGone()
{
    if (mFd < 0 || mGone)
        return true;
    // Records still waiting keep the host alive until they are taken.
    if (mInEnd > mInStart)
        return false;
    uint8_t byte = 0;
    for (;;) {
        const ssize_t result = recv(mFd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (result > 0)
            return false;
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return false;
        MarkGone();
        return true;
    }
}

} // namespace os
