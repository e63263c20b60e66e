/*
 * Keeps one process-wide sorted map from lower-case virtual names to disk paths, pack slices or
 * memory blocks, and resolves names through it. InitFileSystem fills the map: it loads the
 * exclusion list first so the scans can skip those names, then ScanFolder walks "assets" and the
 * user and common folders, keying each file by prefix and relative path. SetDataFolders has to run
 * before InitFileSystem, since the scans read the stored folders. ResolvePath tries the map first
 * and then falls back to the disk or to stripping "assets/".
 */
#include "core/platform/filemap.h"

#include "core/os/system/datafolders.h"
#include "core/os/system/diskpaths.h"
#include "core/os/system/folderreader.h"
#include "core/platform/folderiterator.h"
#include "core/platform/packfile.h"
#include "core/platform/settings.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

struct TDataFolders {
    TString user, common, desktop;
};

TDataFolders& Folders()
{
    static TDataFolders folders;
    return folders;
}

// A list whose size is unknown or reaches this many bytes is ignored whole, not truncated.
constexpr long kMaxExclusionListSize = 100000;

struct TFolderPrefix {
    const char* prefix;
    TDataFolder folder;
};

constexpr TFolderPrefix kFolderPrefixes[] = {
    {"user:", kUserFolder},
    {"common:", kCommonFolder},
    {"desktop:", kDesktopFolder},
};

bool BeginsWith(const TString& text, const char* head)
{
    return std::strncmp(text.CStr(), head, std::strlen(head)) == 0;
}

TString Lowered(TString name)
{
    name.ToLower();
    return name;
}

// Lower case, '/' separators.
TString NormalizeName(TString name)
{
    name.ToLower();
    if (name.FindChar('\\', 0, 0) >= 0)
        name.Replace(TString("\\"), TString("/"), 2, 0);
    return name;
}

// A relative part that would leave its folder.
bool ClimbsOut(const std::string& rest)
{
    // Walks the '/'-separated segments, including an empty one after a trailing '/': "a/../b"
    // returns true on its middle segment, while "a..b" and "..." do not. A leading '/' also
    // returns true, since it would make the part absolute.
    size_t i = 0;
    while (i <= rest.size()) {
        size_t j = rest.find('/', i);
        if (j == std::string::npos)
            j = rest.size();
        if (rest.compare(i, j - i, "..") == 0 && j - i == 2)
            return true;
        i = j + 1;
    }
    return !rest.empty() && rest[0] == '/';
}

// Disk paths whose first byte would make TFile take them for a pack slice
// or a memory block are made explicit.
TString SafeDiskPath(const std::string& path)
{
    // For example "@x.pak" becomes "./@x.pak"; every other path passes unchanged.
    if (!path.empty() && (path[0] == '@' || path[0] == '&'))
        return TString(("./" + path).c_str());
    return TString(path.c_str());
}

const TFolderPrefix* FolderPrefixOf(const TString& name)
{
    for (const TFolderPrefix& entry : kFolderPrefixes)
        if (BeginsWith(name, entry.prefix))
            return &entry;
    return nullptr;
}

// Folders the scan of one tree has entered. The data folders are writable
// by the user, and links among their subfolders (or into "assets") may form
// cycles: each folder is entered once, by the first path that reaches it,
// and never deeper than kMaxScanDepth below the tree's top.
struct TScanGuard {
    std::set<os::TFolderId> visited;
};

constexpr int kMaxScanDepth = 32;

void ScanFolder(const std::string& folder, const std::string& keyPrefix, bool packs, TScanGuard& guard,
                int depth)
{
    os::TFolderId id;
    // Depth counts from 0 at the tree's top; a folder whose id cannot be read is skipped like one
    // already visited.
    if (depth > kMaxScanDepth || !os::GetFolderId(folder, id) || !guard.visited.insert(id).second)
        return;
    // Only the top call may mount packs; every recursive call passes false.
    if (packs)
        MountPackFolder(TString(folder.c_str()));
    TFolderIterator it(folder.c_str());
    TString entry;
    bool isFolder = false;
    while (it.Next(&entry, &isFolder)) {
        const std::string name = entry.CStr();
        // The lower-cased path below the top, behind the tree's prefix: "Scripts/Main.lua" under
        // the user folder gives "user:scripts/main.lua", while the stored path keeps the disk
        // spelling.
        const TString key = Lowered(TString((keyPrefix + name).c_str()));
        // Subfolder keys are tested too, so listing "user:scripts" hides every file below it.
        if (ExcludedNames().count(key))
            continue;
        const std::string path = folder + "/" + name;
        if (isFolder) {
            if (Lowered(entry) == TString(".svn"))
                continue;
            ScanFolder(path, std::string(key.CStr()) + "/", false, guard, depth + 1);
        } else {
            FileMap()[key] = SafeDiskPath(path);
        }
    }
}

} // namespace

TFileMapType& FileMap()
{
    static TFileMapType map;
    return map;
}

std::set<TString>& ExcludedNames()
{
    static std::set<TString> names;
    return names;
}

void SetDataFolders(const TString& user, const TString& common, const TString& desktop)
{
    Folders() = {user, common, desktop};
}

TString GetDataFolder(TDataFolder which)
{
    switch (which) {
    case kUserFolder:
        return Folders().user;
    case kCommonFolder:
        return Folders().common;
    case kDesktopFolder:
        return Folders().desktop;
    }
    return TString();
}

void ParseExclusionList(const char* text)
{
    if (!text)
        return;
    const char* p = text;
    while (*p) {
        const size_t skip = std::strspn(p, " \t\r\n");
        p += skip;
        const size_t n = std::strcspn(p, " \t\r\n");
        if (n == 0)
            break;
        TString token = Lowered(TString(p, int(n)));
        p += n;
        // The set is global, so this also drops names from earlier calls: "a -* B" leaves only
        // "b".
        if (token == TString("-*"))
            ExcludedNames().clear();
        else
            ExcludedNames().insert(token);
    }
}

void InitFileSystem()
{
    if (FILE* list = std::fopen("final.txt", "rb")) {
        std::vector<char> text;
        // The length comes from seeking to the end; the extra zeroed byte terminates the text, and
        // a short read skips parsing altogether.
        if (std::fseek(list, 0, SEEK_END) == 0) {
            const long length = std::ftell(list);
            std::fseek(list, 0, SEEK_SET);
            if (length >= 0 && length < kMaxExclusionListSize) {
                text.resize(size_t(length) + 1, '\0');
                if (std::fread(text.data(), 1, size_t(length), list) == size_t(length))
                    ParseExclusionList(text.data());
            }
        }
        std::fclose(list);
    }
    // Each tree gets a fresh guard, so a folder reachable from two trees is entered once in each,
    // under different keys.
    auto scanTree = [](const char* folder, const char* keyPrefix, bool packs) {
        TScanGuard guard;
        ScanFolder(folder, keyPrefix, packs, guard, 0);
    };
    scanTree("assets", "", true);
    // With this setting the data folders are not scanned; their names can still resolve on demand
    // in ResolvePath.
    if (GetConfig(TString("activex"), TString("")) == TString("1"))
        return;
    if (Folders().user.Length() > 0)
        scanTree(Folders().user.CStr(), "user:", false);
    if (Folders().common.Length() > 0)
        scanTree(Folders().common.CStr(), "common:", false);
}

TString ResolvePath(TString name, bool forReading)
{
    name = NormalizeName(name);
    const TFolderPrefix* folderPrefix = FolderPrefixOf(name);

    // Mapped values for names without a data-folder prefix are returned without touching the disk.
    auto found = FileMap().find(name);
    if (found != FileMap().end() && found->second.Length() > 0) {
        // Data-folder files can go away behind the map's back.
        if (!folderPrefix || os::CanRead(found->second.CStr()))
            return found->second;
        // A stale data-folder entry is dropped and the name falls through to the disk lookup
        // below.
        FileMap().erase(found);
    }

    // "::" names get here only when unmapped; they skip the exclusion list and are never cached.
    if (BeginsWith(name, "::")) {
        const std::string rest = name.CStr() + 2;
        if (rest.empty())
            return TString();
        const std::string path = os::MatchPathCase(rest);
        return os::CanRead(path) ? SafeDiskPath(path) : TString();
    }

    if (forReading && ExcludedNames().count(name))
        return TString();

    if (folderPrefix) {
        const std::string folder = GetDataFolder(folderPrefix->folder).CStr();
        const std::string rest = name.CStr() + std::strlen(folderPrefix->prefix);
        if (folder.empty() || rest.empty() || ClimbsOut(rest))
            return TString();
        const std::string path = os::MatchPathCase(folder + "/" + rest);
        // For writing, the path is returned even when nothing exists yet so the caller can create
        // it; only a path passing CanReadWrite is cached.
        const bool exists = os::CanReadWrite(path);
        if (forReading && !exists)
            return TString();
        if (exists)
            FileMap()[name] = TString(path.c_str());
        return TString(path.c_str());
    }

    // "assets/scripts/a.lua" is retried as "scripts/a.lua", since asset keys carry no "assets/"
    // prefix.
    if (BeginsWith(name, "assets") && (name.CharAt(6) == '/'))
        return ResolvePath(name.Mid(7, -1), forReading);
    return TString();
}

bool FileExists(const TString& name)
{
    return ResolvePath(name, true).Length() > 0;
}

bool FindNextMappedFile(TString prefix, TString* current, bool recursive)
{
    if (!current)
        return false;
    prefix.ToLower();
    // Keys beginning with the prefix form one sorted run, so the first key outside it ends the
    // search; an exact match of *current is stepped over.
    const TString searchKey = current->Length() > 0 ? *current : prefix;
    auto it = FileMap().lower_bound(searchKey);
    if (it != FileMap().end() && current->Length() > 0 && it->first == *current)
        ++it;
    const int prefixLength = prefix.Length();
    // Without recursion, prefix "scripts/" keeps "scripts/a.lua" but skips "scripts/ui/b.lua",
    // whose rest holds a '/'.
    for (; it != FileMap().end(); ++it) {
        if (!BeginsWith(it->first, prefix.CStr()))
            return false;
        // The byte right after the prefix may be its separator.
        if (!recursive && it->first.Length() > prefixLength &&
            std::strchr(it->first.CStr() + prefixLength + 1, '/'))
            continue;
        *current = it->first;
        return true;
    }
    return false;
}

void RegisterMemoryFile(const TString& name, const void* address, size_t size)
{
    // Normalized like a lookup so ResolvePath finds it; replaces any entry under that name.
    FileMap()[NormalizeName(name)] =
        TString::Format("&%lu,%lu", (unsigned long)(uintptr_t)address, (unsigned long)size);
}

void ClearFileMap()
{
    FileMap().clear();
}

namespace {

// Copies `text` and its terminator into the caller's buffer.
int CopyOut(const std::string& text, char* buffer, int size)
{
    // Nothing is written when the buffer is short: "abc" needs 4 bytes, so a size of 3 returns 4.
    const size_t needed = text.size() + 1;
    if (size < 0 || size_t(size) < needed)
        return int(needed);
    std::memcpy(buffer, text.c_str(), needed);
    return 0;
}

} // namespace

int GetUserDataFolder(bool allUsers, const char* gameFolder, char* buffer, int size)
{
    if (!gameFolder || !buffer)
        return -1;
    const std::string home = os::DataHomeFolder();
    if (home.empty())
        return -1;
    // A "publisher" entry that exists but is empty drops that segment from the path.
    const std::string publisher = SettingsMap().count(TString("publisher")) != 0
                                      ? std::string(GetConfig(TString("publisher"), TString("")).CStr())
                                      : "Corvantis";
    std::vector<std::string> segments;
    if (!publisher.empty())
        segments.push_back(publisher);
    if (allUsers)
        segments.push_back("common");
    segments.push_back(gameFolder);

    std::string path = home;
    for (const std::string& segment : segments)
        path += "/" + segment;
    path += "/";
    // The path is handed back before any folder is made, so a too-small buffer leaves the disk
    // untouched.
    const int result = CopyOut(path, buffer, size);
    if (result != 0)
        return result;

    // The data home itself may not exist yet on a fresh account.
    std::string current;
    // Ancestors of home are made top down, starting after the first byte so a leading '/' yields
    // no empty name: "/h/d" makes "/h" then "/h/d". MakeFolder results are ignored.
    for (size_t i = 1; i <= home.size(); ++i)
        if (i == home.size() || home[i] == '/') {
            current = home.substr(0, i);
            os::MakeFolder(current);
        }
    for (const std::string& segment : segments) {
        current += "/" + segment;
        os::MakeFolder(current);
    }
    return 0;
}

int GetDesktopFolder(char* buffer, int size)
{
    if (!buffer)
        return -1;
    const std::string folder = os::DesktopFolder();
    if (folder.empty())
        return -1;
    return CopyOut(folder, buffer, size);
}
