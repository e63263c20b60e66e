// The stop signals: a flag the main loop reads, a second signal left to its
// default action, and the handlers found before put back afterwards.

#include "core/os/system/stopsignals.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

extern "C" void CountSignal(int)
{
}

TEST(StopSignals, EachSignalRaisesTheFlagOnceAndTheNextOneIsTheDefault)
{
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        struct sigaction before {};
        struct sigaction counting {};
        counting.sa_handler = &CountSignal;
        sigaction(signal, &counting, &before);
        {
            os::TStopSignals signals;
            EXPECT_FALSE(os::TStopSignals::Requested());
            std::raise(signal);
            EXPECT_TRUE(os::TStopSignals::Requested());
            EXPECT_EQ(os::TStopSignals::Signal(), signal);
            // A program that hangs on its way out still ends on the next one.
            struct sigaction now {};
            sigaction(signal, nullptr, &now);
            EXPECT_EQ(now.sa_handler, SIG_DFL);
        }
        struct sigaction after {};
        sigaction(signal, &before, &after);
        EXPECT_EQ(after.sa_handler, &CountSignal);
        // A new owner starts without the old request.
        os::TStopSignals again;
        EXPECT_FALSE(os::TStopSignals::Requested());
    }
}

} // namespace
