#pragma once
// Lists the entries of one disk folder (opendir/readdir), without "." and "..".

#include <string>

namespace os {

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
