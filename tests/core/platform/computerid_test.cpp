/*
 * Checks MakeComputerId against injected adapter and random-byte sources: an adapter address gives
 * the same id on every call, and with no adapter the id is built from random bytes.
 */
#include "core/platform/computerid.h"

#include "core/os/system/identity.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>

namespace {

class ComputerId : public testing::Test {
protected:
    void TearDown() override
    {
        // Resetting both sources to nullptr keeps the injected lambdas out of later tests.
        os::SetAdapterSource(nullptr);
        os::SetRandomSource(nullptr);
    }
};

TEST_F(ComputerId, DerivesFromTheAdapterAddress)
{
    os::SetAdapterSource([] {
        return std::optional<std::array<uint8_t, 8>>({0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x00, 0x00});
    });
    EXPECT_STREQ(MakeComputerId().CStr(), "QBSDQDWHQFFJWKDK");
    EXPECT_STREQ(MakeComputerId().CStr(), "QBSDQDWHQFFJWKDK");
}

TEST_F(ComputerId, FallsBackToAGuidWithoutAnAdapter)
{
    os::SetAdapterSource([] { return std::optional<std::array<uint8_t, 8>>(); });
    // Each byte is set to its index, so the expected id is fixed.
    os::SetRandomSource([](void* out, size_t size) {
        for (size_t i = 0; i < size; ++i)
            static_cast<uint8_t*>(out)[i] = static_cast<uint8_t>(i);
        return true;
    });
    // Bytes 00 01 02 03 04 05, then 03 04 in place of 06 07.
    EXPECT_STREQ(MakeComputerId().CStr(), "ABCCADGEAFFGGHDI");
}

} // namespace
