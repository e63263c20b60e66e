#pragma once
// A fresh folder under the system's temporary folder, removed with its
// contents when the test ends.

#include <gtest/gtest.h>

#include <filesystem>
#include <stdlib.h>
#include <string>

class TTempFolder {
public:
    TTempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "hmpsdXXXXXX").string();
        if (mkdtemp(pattern.data()))
            mPath = pattern;
    }
    ~TTempFolder()
    {
        std::error_code error;
        if (!mPath.empty())
            std::filesystem::remove_all(mPath, error);
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const std::string& Path() const { return mPath; }
    std::string operator/(const std::string& name) const { return mPath + "/" + name; }

private:
    std::string mPath;
};
