/*
 * Tests the channel that carries fixed-size message records between the game and a host over a
 * connected local stream socket. Each fixture test makes a socket pair, opens the channel on one
 * end and keeps the other as the host's raw descriptor. Tests write and read bytes on that
 * descriptor directly, then check what Receive, Send and IsGone report. Records are built with the
 * channel's own Encode, so a stream of them can be cut anywhere. The tests cover a backlog of
 * sends the host never reads, a host that closes, which descriptors Open refuses, and that an
 * opened socket is closed with the channel.
 */
#include "core/os/host/hostchannel.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using os::THostChannel;
using os::THostMessage;

// The game's end and the host's end of a socket pair.
class HostChannel : public testing::Test {
protected:
    void SetUp() override
    {
        int fds[2];
        // fds[0] belongs to the channel once Open succeeds, and the channel closes it itself, so
        // TearDown closes only the host's end.
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        mHost = fds[1];
        ASSERT_TRUE(mChannel.Open(fds[0]));
    }
    void TearDown() override
    {
        // Tests that close the host end themselves set mHost to -1, so it is not closed twice.
        if (mHost >= 0)
            close(mHost);
    }
    void HostWrite(const std::vector<uint8_t>& bytes)
    {
        // A short write fails the test, but an ASSERT in a helper returns only from the helper,
        // not from the test.
        ASSERT_EQ(write(mHost, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    static std::vector<uint8_t> Record(uint32_t message, uint32_t wParam, int32_t lParam)
    {
        // kRecordSize is 12 here: three 32-bit little-endian words (message, wParam, lParam), as
        // the first test shows byte by byte.
        std::vector<uint8_t> bytes(THostChannel::kRecordSize);
        THostChannel::Encode({message, wParam, lParam}, bytes.data());
        return bytes;
    }
    std::vector<THostMessage> ReceiveAll()
    {
        std::vector<THostMessage> got;
        THostMessage message;
        // Receive answers false once no whole record is buffered; the socket is non-blocking, so
        // this drains what has arrived and never waits.
        while (mChannel.Receive(message))
            got.push_back(message);
        return got;
    }

    THostChannel mChannel;
    int mHost = -1;
};

TEST_F(HostChannel, RecordsAreLittleEndianWordsBothWays)
{
    // Words 00 04 00 00 = 0x400, 2A 00 00 00 = 42, and FF FF FF FF read as a signed lParam = -1.
    HostWrite({0x00, 0x04, 0, 0, 0x2A, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
    std::vector<THostMessage> got = ReceiveAll();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, 0x400u);
    EXPECT_EQ(got[0].wParam, 42u);
    EXPECT_EQ(got[0].lParam, -1);

    // The other way, 0x01020304 goes out as 04 03 02 01 and -2 as FE FF FF FF.
    ASSERT_TRUE(mChannel.Send({0x402, 0x01020304, -2}));
    uint8_t bytes[12];
    ASSERT_EQ(read(mHost, bytes, sizeof bytes), 12);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 12),
              (std::vector<uint8_t>{0x02, 0x04, 0, 0, 0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF}));
}

TEST_F(HostChannel, RecordsSplitAcrossWritesArriveWhole)
{
    std::vector<uint8_t> stream;
    // 40 records of 12 bytes make a 480-byte stream.
    for (uint32_t i = 0; i < 40; ++i) {
        std::vector<uint8_t> record = Record(0x400 + i, i, -static_cast<int32_t>(i));
        stream.insert(stream.end(), record.begin(), record.end());
    }
    std::vector<THostMessage> got;
    // Odd-sized pieces cut records everywhere, including the first word.
    for (size_t at = 0; at < stream.size(); at += 7) {
        // Pieces of 7 bytes: 68 whole pieces and a last one of 4, which std::min trims. The first
        // piece (bytes 0–6) yields nothing; the second (7–13) completes record 0 at byte 11 and
        // keeps 2 bytes of record 1.
        HostWrite(
            std::vector<uint8_t>(stream.begin() + at, stream.begin() + std::min(at + 7, stream.size())));
        for (const THostMessage& message : ReceiveAll())
            got.push_back(message);
    }
    ASSERT_EQ(got.size(), 40u);
    for (uint32_t i = 0; i < 40; ++i) {
        EXPECT_EQ(got[i].message, 0x400 + i);
        EXPECT_EQ(got[i].wParam, i);
        EXPECT_EQ(got[i].lParam, -static_cast<int32_t>(i));
    }
    // Having taken every record is not the same as the host being gone while its end is still
    // open.
    EXPECT_FALSE(mChannel.IsGone());
}

TEST_F(HostChannel, HostIsGoneOnlyAfterItsLastRecordWasTaken)
{
    std::vector<uint8_t> bytes = Record(0x400, 1, 2);
    bytes.push_back(0x99); // an unfinished record is dropped with the host
    HostWrite(bytes);
    close(mHost);
    mHost = -1;
    // The host has closed, but a whole record is still unread, so the channel is not yet gone.
    EXPECT_FALSE(mChannel.IsGone());
    EXPECT_EQ(ReceiveAll().size(), 1u);
    // With the record taken, only the single stray byte is left, and it can never complete a
    // record, so the channel counts the host as gone.
    EXPECT_TRUE(mChannel.IsGone());
    THostMessage message;
    EXPECT_FALSE(mChannel.Receive(message));
    EXPECT_FALSE(mChannel.Send({0x400, 0, 0}));
}

TEST_F(HostChannel, AHostThatStopsReadingFillsABoundedBacklog)
{
    size_t sent = 0;
    // Send is called before the cap is checked, so the loop ends at the first refused Send. The
    // cap only stops a channel that never refuses.
    while (mChannel.Send({0x400, static_cast<uint32_t>(sent), 0}) && sent < 1000000)
        ++sent;
    ASSERT_LT(sent, 1000000u);
    // A refused Send because the backlog is full is not a host that is gone.
    EXPECT_FALSE(mChannel.IsGone());
    // What the host then reads is whole records in order.
    uint8_t record[12];
    // wParam held the send count, so the first 100 records must come out whole and numbered 0 to
    // 99.
    for (uint32_t i = 0; i < 100; ++i) {
        ASSERT_EQ(read(mHost, record, sizeof record), 12);
        EXPECT_EQ(THostChannel::Decode(record).wParam, i);
    }
}

// A host that stops reading, says its last words and closes: our pending
// backlog then meets a closed socket, which must not cost those words.
TEST_F(HostChannel, RecordsSentBeforeTheHostClosedOutliveAFailedSend)
{
    size_t sent = 0;
    while (mChannel.Send({0x400, static_cast<uint32_t>(sent), 0}) && sent < 1000000)
        ++sent;
    ASSERT_LT(sent, 1000000u);
    std::vector<uint8_t> words;
    for (uint32_t i = 0; i < 3; ++i) {
        std::vector<uint8_t> record = Record(0x500 + i, i, 7);
        words.insert(words.end(), record.begin(), record.end());
    }
    HostWrite(words);
    close(mHost);
    mHost = -1;

    // After the host closes, Send fails, yet the three records the host wrote before closing are
    // still unread.
    EXPECT_FALSE(mChannel.Send({0x401, 0, 0})) << "nobody reads any more";
    // Not gone while those three records wait.
    EXPECT_FALSE(mChannel.IsGone());
    std::vector<THostMessage> got = ReceiveAll();
    ASSERT_EQ(got.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(got[i].message, 0x500 + i);
    EXPECT_TRUE(mChannel.IsGone());
}

TEST(HostChannelOpen, AcceptsOnlyConnectedLocalStreamSockets)
{
    struct TCase {
        const char* name;
        std::function<int()> make; // returns the descriptor to try
    };
    // Each maker returns one descriptor Open must refuse: 1000 is taken as not open, and -1 stands
    // for a failed creation.
    const TCase cases[] = {
        {"unused number", [] { return 1000; }},
        {"negative", [] { return -1; }},
        {"file", [] { return open("/dev/null", O_RDONLY); }},
        {"pipe",
         [] {
             int fds[2];
             return pipe(fds) == 0 ? fds[0] : -1;
         }},
        {"local datagram",
         [] {
             int fds[2];
             return socketpair(AF_UNIX, SOCK_DGRAM, 0, fds) == 0 ? fds[0] : -1;
         }},
        {"unconnected local stream", [] { return socket(AF_UNIX, SOCK_STREAM, 0); }},
        {"network stream", [] { return socket(AF_INET, SOCK_STREAM, 0); }},
    };
    for (const TCase& c : cases) {
        const int fd = c.make();
        THostChannel channel;
        EXPECT_FALSE(channel.Open(fd)) << c.name;
        // A refused Open leaves the channel counting the host as gone.
        EXPECT_TRUE(channel.IsGone()) << c.name;
        // A refused descriptor is not ours to close.
        if (fd >= 0 && fd != 1000) {
            // F_GETFD succeeds only on an open descriptor, so this shows Open left the refused one
            // open.
            EXPECT_GE(fcntl(fd, F_GETFD), 0) << c.name;
            close(fd);
        }
    }
}

TEST(HostChannelOpen, TakesOverTheSocketAndClosesItWithTheChannel)
{
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    {
        THostChannel channel;
        ASSERT_TRUE(channel.Open(fds[0]));
        // A channel that is already open refuses a second Open, even of the same descriptor.
        EXPECT_FALSE(channel.Open(fds[0]));
        // Open sets close-on-exec and non-blocking on the socket it takes.
        EXPECT_NE(fcntl(fds[0], F_GETFD) & FD_CLOEXEC, 0);
        EXPECT_NE(fcntl(fds[0], F_GETFL) & O_NONBLOCK, 0);
    }
    // Once the channel is destroyed, F_GETFD fails: the channel closed the descriptor.
    EXPECT_LT(fcntl(fds[0], F_GETFD), 0);
    // The host sees its game end.
    char byte = 0;
    // A read of 0 bytes is end of file: the host sees its peer closed.
    EXPECT_EQ(read(fds[1], &byte, 1), 0);
    close(fds[1]);
}

} // namespace
