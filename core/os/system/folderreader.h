#pragma once
// Lists the entries of one disk folder (opendir/readdir), without "." and "..".

#include <compare>
#include <cstdint>
#include <string>

namespace os {

// What makes a folder the same folder whatever path, link or mount leads to
// it: its device and inode.
struct TFolderId {
    uint64_t device = 0;
    uint64_t inode = 0;
    auto operator<=>(const TFolderId&) const = default;
};

// The identity of the folder `path` names, links followed; false when it is
// no folder (or cannot be examined).
bool GetFolderId(const std::string& path, TFolderId& id);

class TFolderReader {
public:
    TFolderReader() = default;
    ~TFolderReader();
    TFolderReader(const TFolderReader&) = delete;
    TFolderReader& operator=(const TFolderReader&) = delete;

    // Starts listing `path`; false when it cannot be listed. Ends any
    // listing in progress first.
    bool Open(const std::string& path);
    void Close();

    // The next entry's name and whether it is a folder (symbolic links are
    // followed). False when the listing is over.
    bool Next(std::string& name, bool& isFolder);

private:
    void* mDir = nullptr; // DIR*
    std::string mPath;
};

} // namespace os
