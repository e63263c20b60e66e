#pragma once
// Pictures compared with small reference PNGs: each colour channel may
// differ by the stated tolerance, so a reference pins geometry, blending
// and placement rather than the last rounding bit. HM_WRITE_GOLDEN=1 in the
// environment rewrites the reference instead.

#include "core/os/display/pngfile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace hmtest {

// `got` holds width x height pixels, row by row, as 0xAARRGGBB; alpha is
// not compared.
inline void ExpectMatchesGolden(const std::string& path, int width, int height,
                                const std::vector<uint32_t>& got, int tolerance)
{
    ASSERT_EQ(got.size(), size_t(width) * size_t(height));
    if (std::getenv("HM_WRITE_GOLDEN")) {
        ASSERT_TRUE(os::WritePngFile(path, uint32_t(width), uint32_t(height), got));
        return;
    }
    uint32_t w = 0, h = 0;
    std::vector<uint32_t> want;
    ASSERT_TRUE(os::ReadPngFile(path, w, h, want)) << path;
    ASSERT_EQ(w, uint32_t(width));
    ASSERT_EQ(h, uint32_t(height));
    int bad = 0;
    for (size_t i = 0; i < got.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8) {
            const int a = int((got[i] >> shift) & 0xFF);
            const int b = int((want[i] >> shift) & 0xFF);
            if (std::abs(a - b) > tolerance && bad++ < 5)
                ADD_FAILURE() << path << ": pixel " << i % size_t(width) << "," << i / size_t(width) << " is "
                              << std::hex << got[i] << ", expected " << want[i];
        }
    EXPECT_EQ(bad, 0);
}

} // namespace hmtest
