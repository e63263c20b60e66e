/*
 * Turns a script's PSD name into an asset name: backslashes become slashes, one leading "assets/"
 * (any case) is cut, and RefusalOf rejects what remains unless it is a plain relative name.
 * ResolvePsdPath builds on PsdAssetName, then adds the folder and matches the path's case on disk.
 */
#include "core/graphics/psd/psdpath.h"

#include "core/os/system/diskpaths.h"
#include "core/platform/log.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr char kAssetsPrefix[] = "assets/";
constexpr size_t kAssetsPrefixLength = sizeof(kAssetsPrefix) - 1;

bool StartsWithAssets(const std::string& name)
{
    // The prefix is kept when nothing follows it, so "assets/" alone is not cut to an empty name.
    if (name.size() <= kAssetsPrefixLength)
        return false;
    for (size_t i = 0; i < kAssetsPrefixLength; ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != kAssetsPrefix[i])
            return false;
    return true;
}

const char* RefusalOf(const std::string& name)
{
    if (name.empty())
        return "empty name";
    if (name[0] == '/')
        return "absolute path";
    if (name[0] == '@' || name[0] == '|')
        return "list or command name";
    if (name.find(':') != std::string::npos)
        return "prefixed name";
    size_t start = 0;
    // start can equal size after a trailing '/', so a final empty segment is also checked. Only a
    // segment of exactly two dots is refused: "a/../b" fails, while "..a" passes.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2)
            return "name leaves the assets folder";
        start = end + 1;
    }
    return nullptr;
}

} // namespace

std::string PsdAssetName(const std::string& name)
{
    std::string relative = name;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    if (StartsWithAssets(relative))
        relative.erase(0, kAssetsPrefixLength);
    if (const char* refusal = RefusalOf(relative)) {
        LogMessage("PsdAssetName: %s refused (%s)", LoggedText(name.c_str()).CStr(), refusal);
        return {};
    }
    return relative;
}

std::string ResolvePsdPath(const std::string& assetsFolder, const std::string& name)
{
    const std::string relative = PsdAssetName(name);
    if (relative.empty() || assetsFolder.empty())
        return {};
    return os::MatchPathCase(assetsFolder + relative);
}
