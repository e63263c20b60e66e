/*
 * Maps a pack file read-only; TFileMapHandler shares one TFileMapData among its copies through a
 * shared pointer and drops it when opening fails.
 */
#include "core/platform/filemaphandler.h"

#include "core/os/system/diskpaths.h"

#include <string>

bool TFileMapData::Open(const TString& path)
{
    Close();
    std::string disk = path.CStr();
    // A "::" prefix is removed and the rest case-matched before being made absolute.
    if (disk.rfind("::", 0) == 0)
        disk = os::MatchPathCase(disk.substr(2));
    disk = os::AbsolutePath(disk);
    return !disk.empty() && mFile.Open(disk);
}

bool TFileMapHandler::Open(const TString& path)
{
    mName = path;
    mData = std::make_shared<TFileMapData>();
    if (mData->Open(path))
        return true;
    mData.reset();
    return false;
}

void TFileMapHandler::Close()
{
    mData.reset();
}
