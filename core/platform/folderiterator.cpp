/*
 * Wraps an os::TFolderReader; mActive turns false once a listing ends or fails to open, so later
 * Next calls return false without touching the reader.
 */
#include "core/platform/folderiterator.h"

#include "core/os/system/folderreader.h"

#include <string>

TFolderIterator::TFolderIterator(const char* path) : mReader(std::make_unique<os::TFolderReader>())
{
    Start(path);
}

TFolderIterator::~TFolderIterator() = default;

void TFolderIterator::Start(const char* path)
{
    mReader->Close();
    mActive = path != nullptr && mReader->Open(path);
}

bool TFolderIterator::Next(TString* name, bool* isFolder)
{
    std::string entry;
    bool folder = false;
    while (mActive) {
        if (!mReader->Next(entry, folder)) {
            mActive = false;
            break;
        }
        // Callers that cannot be told which entries are folders never see them.
        if (folder && !isFolder)
            continue;
        if (name)
            *name = TString(entry.c_str());
        if (isFolder)
            *isFolder = folder;
        return true;
    }
    return false;
}
