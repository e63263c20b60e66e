// Pack files: the directory is checked as the start-up does and read from a
// file on disk (packs are mapped, not read through the file layer), then
// every entry is opened and read.
#include "tests/fuzz/fuzzsupport.h"

#include "core/platform/file.h"
#include "core/platform/packfile.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::string& PackPath()
{
    static const std::string path = [] {
        char pattern[] = "/tmp/hmfuzzpackXXXXXX";
        const int fd = mkstemp(pattern);
        if (fd >= 0)
            close(fd);
        return std::string(pattern);
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (FILE* out = std::fopen(PackPath().c_str(), "wb")) {
        std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
    // The start-up's check reads the directory the way mounting does.
    std::vector<TString> checked;
    CheckPack(TString(("::" + PackPath()).c_str()), &checked);
    ClearFileMap();
    MountedPacks().clear();
    MountPack(FileMap(), TString(("::" + PackPath()).c_str()));
    std::vector<TString> names;
    for (const auto& [name, target] : FileMap())
        names.push_back(name);
    for (const TString& name : names) {
        TFile file;
        if (!file.Open(name, kFileReadBinary))
            continue;
        std::vector<char> bytes(size_t(file.Length()) + 1);
        file.Read(bytes.data(), unsigned(bytes.size()));
        file.Seek(-1, kSeekEnd);
        file.Read(bytes.data(), 1);
    }
    ClearFileMap();
    MountedPacks().clear();
    return 0;
}
