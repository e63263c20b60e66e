/*
 * Answers disk-path questions with POSIX calls: access tests, folder creation, the working folder,
 * lexical normalisation, and case-insensitive matching of each segment against the disk. The
 * matching lists folders through TFolderReader.
 */
#include "core/os/system/diskpaths.h"

#include "core/os/system/folderreader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <strings.h>
#include <vector>

namespace os {

bool CanRead(const std::string& path)
{
    // An empty path is never readable, whatever access would say.
    return !path.empty() && ::access(path.c_str(), R_OK) == 0;
}

bool CanReadWrite(const std::string& path)
{
    return !path.empty() && ::access(path.c_str(), R_OK | W_OK) == 0;
}

bool MakeFolder(const std::string& path)
{
    if (path.empty())
        return false;
    // An existing folder also counts as made, but an existing file of that name makes the call
    // fail.
    if (::mkdir(path.c_str(), 0755) == 0)
        return true;
    struct stat st {};
    return errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string CurrentFolder()
{
    std::vector<char> buffer(4096);
    // A working folder longer than the 4096-byte buffer makes getcwd fail, so the result is then
    // empty.
    if (!::getcwd(buffer.data(), buffer.size()))
        return {};
    return buffer.data();
}

std::string AbsolutePath(const std::string& path)
{
    if (path.empty())
        return {};
    std::string full = path;
    for (char& c : full)
        if (c == '\\')
            c = '/';
    if (full[0] != '/') {
        const std::string cwd = CurrentFolder();
        if (cwd.empty())
            return {};
        full = cwd + "/" + full;
    }
    std::vector<std::string> parts;
    size_t i = 0;
    // Using <= runs one more pass for the text after the last '/'. Empty segments from doubled or
    // trailing separators are skipped.
    while (i <= full.size()) {
        size_t j = full.find('/', i);
        if (j == std::string::npos)
            j = full.size();
        const std::string seg = full.substr(i, j - i);
        // A '..' at the root has nothing to remove, so /../x gives /x. Likewise a/./b/../c under
        // /home/u gives /home/u/a/c.
        if (seg == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!seg.empty() && seg != ".") {
            parts.push_back(seg);
        }
        i = j + 1;
    }
    std::string result;
    for (const std::string& seg : parts)
        result += "/" + seg;
    // A path made only of separators, dots and '..' collapses to the root.
    return result.empty() ? "/" : result;
}

std::string MatchPathCase(const std::string& path)
{
    if (path.empty())
        return path;
    std::string result;
    size_t i = 0;
    if (path[0] == '/') {
        result = "/";
        i = 1;
    }
    bool matching = true;
    while (i < path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos)
            j = path.size();
        std::string seg = path.substr(i, j - i);
        // Segments are looked up only until one is not found. '.', '..' and empty segments pass
        // through unchanged without a lookup.
        if (matching && !seg.empty() && seg != "." && seg != "..") {
            // A relative path is searched from the current folder.
            const std::string folder = result.empty() ? std::string(".") : result;
            struct stat st {};
            // A name that exists exactly is kept without listing the folder. Only a missing one is
            // searched for, and the first case-insensitive match in readdir order wins.
            if (::lstat((result + seg).c_str(), &st) != 0) {
                std::string found;
                TFolderReader reader;
                if (reader.Open(folder)) {
                    std::string name;
                    bool isFolder = false;
                    while (reader.Next(name, isFolder))
                        if (::strcasecmp(name.c_str(), seg.c_str()) == 0) {
                            found = name;
                            break;
                        }
                }
                if (found.empty())
                    matching = false;
                else
                    seg = found;
            }
        }
        result += seg;
        if (j < path.size())
            result += "/";
        i = j + 1;
    }
    return result;
}

} // namespace os
