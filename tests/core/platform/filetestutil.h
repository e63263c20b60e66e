#pragma once
// Shared helpers for the file-system tests: a sandbox folder that becomes
// the current folder, with fresh file-map state, and a pack builder that can
// also write damaged packs.

#include "core/platform/filemap.h"
#include "core/platform/packfile.h"
#include "core/platform/settings.h"
#include "tools/packer/packbuilder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace hmtest {

namespace fs = std::filesystem;

inline void WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void ResetFileSystem()
{
    ClearFileMap();
    ExcludedNames().clear();
    MountedPacks().clear();
    SetDataFolders(TString(""), TString(""), TString(""));
}

// A temporary folder holding assets/, user/, common/ and desktop/; it is the
// current folder for the test's lifetime.
class TSandbox : public ::testing::Test {
protected:
    void SetUp() override
    {
        mOldCwd = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "hmfilesXXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        mRoot = pattern;
        for (const char* sub : {"assets", "user", "common", "desktop"})
            fs::create_directories(mRoot / sub);
        fs::current_path(mRoot);
        ResetFileSystem();
        SettingsMap().clear();
        SetFolders();
    }

    void SetFolders() const
    {
        SetDataFolders(TString((mRoot / "user").c_str()), TString((mRoot / "common").c_str()),
                       TString((mRoot / "desktop").c_str()));
    }

    // Forgets every mapped name and pack, then scans again.
    void Rescan() const
    {
        ResetFileSystem();
        SetFolders();
        InitFileSystem();
    }

    void TearDown() override
    {
        ResetFileSystem();
        SettingsMap().clear();
        fs::current_path(mOldCwd);
        std::error_code ec;
        fs::remove_all(mRoot, ec);
    }

    fs::path Path(const std::string& relative) const { return mRoot / relative; }
    void Write(const std::string& relative, const std::string& bytes) const
    {
        WriteFile(Path(relative), bytes);
    }

    fs::path mRoot;
    fs::path mOldCwd;
};

// Builds pack bytes (the pack tool's own builder); entries may lie about
// their offsets and sizes.
using TPackBuilder = ::TPackBuilder;

} // namespace hmtest
