#pragma once
// Lists the entries of a disk folder, never "." or "..".

#include "core/platform/tstring.h"

#include <memory>

namespace os {
class TFolderReader;
}

class TFolderIterator {
public:
    explicit TFolderIterator(const char* path);
    ~TFolderIterator();
    TFolderIterator(const TFolderIterator&) = delete;
    TFolderIterator& operator=(const TFolderIterator&) = delete;

    // Ends any listing in progress; null leaves the iterator finished.
    void Start(const char* path);

    // True and the next entry. Without a folder-flag pointer only files are
    // listed; with one, folders too and the flag tells which.
    bool Next(TString* name, bool* isFolder);

private:
    std::unique_ptr<os::TFolderReader> mReader;
    bool mActive = false;
};
