#include "core/platform/computerid.h"

#include "core/os/system/identity.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

namespace {

class ComputerId : public testing::Test {
protected:
    void TearDown() override
    {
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
    os::SetRandomSource([](void* out, size_t size) {
        std::memset(out, 0xFF, size);
        return true;
    });
    // Every byte equal: each pair XORs to 0.
    EXPECT_STREQ(MakeComputerId().CStr(), "@B@C@D@E@F@G@H@I");
}

} // namespace
