#pragma once
// The channel to a host program that embeds the game (the stand-in for a
// host window). The host starts the program with an inherited descriptor of
// a connected local stream socket; messages go both ways as records of three
// little-endian 32-bit integers {message, wParam, lParam}. The host is gone
// once its end of the socket closes.
//
// Reads never wait and never hold more than one record's worth of partial
// input per call batch; writes that the host does not take at once wait in
// a bounded backlog, so a host that stops reading cannot stall the game or
// make it grow without end. Main thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace os {

struct THostMessage {
    uint32_t message = 0;
    uint32_t wParam = 0;
    int32_t lParam = 0;
};

class THostChannel {
public:
    // Bytes of one record on the wire.
    static constexpr size_t kRecordSize = 12;
    // Outgoing bytes kept while the host does not read; beyond it sends fail.
    static constexpr size_t kMaxBacklog = 64 * 1024;

    THostChannel() = default;
    ~THostChannel();
    THostChannel(const THostChannel&) = delete;
    THostChannel& operator=(const THostChannel&) = delete;

    // Takes over `fd` when it is an open, connected local (AF_UNIX) stream
    // socket: it becomes non-blocking and close-on-exec, and is closed with
    // the channel. Anything else is left alone and refused with a failure
    // line (false). False as well when a socket is already open.
    bool Open(int fd);
    bool IsOpen() const { return mFd >= 0; }
    void Close();

    // Queues one record and sends what the host will take now. False when
    // the host is gone, no longer takes what we send, or the backlog is
    // full (the record is dropped). A refused send drops only the outgoing
    // backlog: records the host sent before it closed are still received.
    bool Send(const THostMessage& message);

    // Takes the next complete record that has arrived, without waiting.
    // False when none is complete yet; a closed or failed socket marks the
    // host gone (bytes of an unfinished last record are dropped then).
    bool Receive(THostMessage& message);

    // True once the host closed its end (after every record it sent before
    // has been received) or the socket failed; also true when not open.
    bool IsGone();

    // Wire form of a record, for hosts and tests.
    static void Encode(const THostMessage& message, uint8_t* record);
    static THostMessage Decode(const uint8_t* record);

private:
    void Flush();
    void MarkGone();

    int mFd = -1;
    bool mGone = false;
    // The host refused what we sent (it closed or reset its end); receiving
    // goes on until the end of its stream.
    bool mSendClosed = false;
    // Received bytes not yet taken as records: at most a small batch.
    uint8_t mIn[kRecordSize * 32] = {};
    size_t mInStart = 0;
    size_t mInEnd = 0;
    std::vector<uint8_t> mOut;
};

} // namespace os
