/*
 * Covers the replaceable clock and the identity helpers. A fake clock drives time and sleeping,
 * and the real clock is checked for sane steps. Injected random and adapter sources show how the
 * helpers fall back.
 */
#include "core/os/system/clock.h"
#include "core/os/system/identity.h"

#include <gtest/gtest.h>

#include <set>

TEST(OsClock, FakeClockDrivesTimeAndSleepAcrossTheWrap)
{
    os::TFakeClock fake(0xFFFFFFF0u);
    os::TScopedClock scoped(fake);
    EXPECT_EQ(os::TimeGetTime(), 0xFFFFFFF0u);
    // On the fake clock, SleepMs advances time instead of waiting: 0xFFFFFFF0 plus 0x20 wraps to
    // 0x10.
    os::SleepMs(0x20);
    EXPECT_EQ(os::TimeGetTime(), 0x10u);
    // Differences stay right across the wrap in unsigned arithmetic.
    EXPECT_EQ(os::TimeGetTime() - 0xFFFFFFF0u, 0x20u);
}

TEST(OsClock, RealClockIsMonotonic)
{
    const uint32_t a = os::TimeGetTime();
    os::SleepMs(2);
    const uint32_t b = os::TimeGetTime();
    EXPECT_GE(static_cast<uint32_t>(b - a), 1u);
    // The upper bound catches a step backwards, which unsigned subtraction would turn into a huge
    // difference.
    EXPECT_LT(static_cast<uint32_t>(b - a), 60000u);
}

TEST(OsIdentity, GuidBytesDifferAndFallBackWhenTheKernelRefuses)
{
    std::set<std::array<uint8_t, 16>> seen;
    for (int i = 0; i < 32; ++i)
        seen.insert(os::NewGuidBytes());
    EXPECT_EQ(seen.size(), 32u);

    // A source that always fails forces the fallback path, which must still give distinct bytes.
    os::SetRandomSource([](void*, size_t) { return false; });
    const auto a = os::NewGuidBytes();
    const auto b = os::NewGuidBytes();
    os::SetRandomSource(nullptr);
    EXPECT_NE(a, b);
}

TEST(OsIdentity, AdapterSourceCanBeReplaced)
{
    const std::array<uint8_t, 8> mac{0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e, 0, 0};
    os::SetAdapterSource([&] { return std::optional(mac); });
    EXPECT_EQ(os::FirstAdapterAddress(), mac);
    os::SetAdapterSource([] { return std::optional<std::array<uint8_t, 8>>(); });
    EXPECT_FALSE(os::FirstAdapterAddress().has_value());
    os::SetAdapterSource(nullptr);
}
