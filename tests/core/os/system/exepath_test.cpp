/*
 * Checks that the executable's path is absolute, names a regular file, and is its folder followed
 * by a name with no further slash.
 */
#include "core/os/system/exepath.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(OsExePath, FolderOfTheRunningProgram)
{
    const std::string path = os::ExecutablePath();
    const std::string folder = os::ExecutableFolder();
    ASSERT_FALSE(path.empty());
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(path.front(), '/');
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(path.compare(0, folder.size(), folder), 0);
    EXPECT_EQ(path.find('/', folder.size()), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
}
