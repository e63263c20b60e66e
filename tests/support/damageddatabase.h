#pragma once
// The kinds of damage a database file meets on a disk, made from a good
// file of at least four pages: bytes that are no database at all, a file
// cut short in the middle, and one page overwritten with rubbish.

#include <algorithm>
#include <string>
#include <vector>

namespace hmtest {

struct TDamagedFile {
    const char* name;
    std::string bytes;
};

inline std::vector<TDamagedFile> DamagedCopies(const std::string& good)
{
    constexpr size_t kPage = 4096;
    std::string badPage = good;
    if (badPage.size() >= 3 * kPage)
        std::fill(badPage.begin() + 2 * kPage, badPage.begin() + 3 * kPage, '\xA5');
    return {
        {"not a database", std::string(2 * kPage, 'M')},
        {"truncated", good.substr(0, good.size() / 2 + 100)},
        {"damaged page", badPage},
    };
}

} // namespace hmtest
