// Packs a folder of assets into one ".qzp" file:
//   qzpack [--leave-out=SUFFIX]... <pack.qzp> <folder>
// Every regular file below the folder (links followed) goes in under its
// path relative to the folder, with '/' separators, in name order so the
// same folder always makes the same pack. Native modules (".qzmod",
// ".dll"), licence texts and other packs stay out: the program loads
// modules and reads licences from disk only. So does every file whose name
// ends with a SUFFIX left out (".objects": the scenes' manifests, which
// are no part of what players get). Exit status 0 on success.

#include "tools/packer/packbuilder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

bool StaysLoose(const fs::path& path)
{
    const std::string extension = path.extension().string();
    const std::string stem = path.filename().string();
    return extension == ".qzmod" || extension == ".dll" || extension == ".qzp" || extension == ".part" ||
           stem.rfind("LICENSE", 0) == 0 || stem.rfind("COPYING", 0) == 0;
}

bool ReadWhole(const fs::path& path, std::string& data)
{
    std::error_code error;
    const uintmax_t size = fs::file_size(path, error);
    if (error || size > TPackBuilder::kMaxPackSize)
        return false;
    std::ifstream in(path, std::ios::binary);
    data.resize(static_cast<size_t>(size));
    in.read(data.data(), static_cast<std::streamsize>(size));
    return in.gcount() == static_cast<std::streamsize>(size);
}

bool LeftOut(const fs::path& path, const std::vector<std::string>& suffixes)
{
    const std::string name = path.filename().string();
    for (const std::string& suffix : suffixes) {
        if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    constexpr std::string_view kLeaveOut = "--leave-out=";
    std::vector<std::string> leftOut;
    std::vector<const char*> arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.substr(0, kLeaveOut.size()) == kLeaveOut && argument.size() > kLeaveOut.size())
            leftOut.emplace_back(argument.substr(kLeaveOut.size()));
        else
            arguments.push_back(argv[i]);
    }
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: qzpack [--leave-out=SUFFIX]... <pack.qzp> <folder>\n");
        return 2;
    }
    const char* packPath = arguments[0];
    const char* folderName = arguments[1];
    const fs::path folder = folderName;
    std::error_code error;
    std::vector<fs::path> files;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::follow_directory_symlink, error), end;
         !error && it != end; it.increment(error)) {
        if (it->is_regular_file() && !StaysLoose(it->path()) && !LeftOut(it->path(), leftOut))
            files.push_back(it->path());
    }
    if (error) {
        std::fprintf(stderr, "qzpack: cannot read %s: %s\n", folderName, error.message().c_str());
        return 1;
    }
    std::sort(files.begin(), files.end());
    TPackBuilder pack;
    for (const fs::path& file : files) {
        const std::string name = file.lexically_relative(folder).generic_string();
        std::string data;
        if (name.size() > TPackBuilder::kMaxName || !ReadWhole(file, data)) {
            std::fprintf(stderr, "qzpack: cannot pack %s\n", file.c_str());
            return 1;
        }
        pack.Add(name, data);
    }
    if (!pack.WriteFile(packPath)) {
        std::fprintf(stderr, "qzpack: cannot write %s (too large?)\n", packPath);
        return 1;
    }
    std::printf("qzpack: %zu files into %s\n", pack.GetEntryCount(), packPath);
    return 0;
}
