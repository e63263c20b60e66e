/*
 * Wraps opendir/readdir for folder listings and stat for folder identity. A reader holds one open
 * DIR and the path it was opened with. Next needs that path to examine entries whose type readdir
 * does not give.
 */
#include "core/os/system/folderreader.h"

#include <dirent.h>
#include <sys/stat.h>

namespace os {

bool GetFolderId(const std::string& path, TFolderId& id)
{
    struct stat st {};
    // An empty path means the current folder. stat follows links, so a link to a folder yields the
    // target's device and inode.
    if (::stat(path.empty() ? "." : path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    id = TFolderId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    return true;
}

TFolderReader::~TFolderReader()
{
    Close();
}

bool TFolderReader::Open(const std::string& path)
{
    // A reader can be reopened: any listing in progress is closed first.
    Close();
    DIR* dir = ::opendir(path.empty() ? "." : path.c_str());
    if (!dir)
        return false;
    mDir = dir;
    mPath = path;
    return true;
}

void TFolderReader::Close()
{
    if (mDir)
        ::closedir(static_cast<DIR*>(mDir));
    mDir = nullptr;
}

bool TFolderReader::Next(std::string& name, bool& isFolder)
{
    while (mDir) {
        const dirent* entry = ::readdir(static_cast<DIR*>(mDir));
        if (!entry) {
            // The listing closes itself at its end, so any further call returns false at once.
            Close();
            return false;
        }
        const std::string entryName = entry->d_name;
        if (entryName == "." || entryName == "..")
            continue;
        if (entry->d_type == DT_DIR) {
            isFolder = true;
        } else if (entry->d_type == DT_REG) {
            isFolder = false;
        } else {
            // Links and entries of unknown type are resolved with stat. An entry that cannot be
            // examined, such as a broken link, is skipped.
            struct stat st {};
            const std::string full = (mPath.empty() ? std::string(".") : mPath) + "/" + entryName;
            if (::stat(full.c_str(), &st) != 0)
                continue;
            isFolder = S_ISDIR(st.st_mode);
        }
        name = entryName;
        return true;
    }
    return false;
}

} // namespace os
