// Packs a folder of assets into one ".qzp" file:
//   qzpack <pack.qzp> <folder>
// Every regular file below the folder (links followed) goes in under its
// path relative to the folder, with '/' separators, in name order so the
// same folder always makes the same pack. Native modules (".qzmod",
// ".dll"), licence texts and other packs stay out: the program loads
// modules and reads licences from disk only. Exit status 0 on success.

#include "tools/packer/packbuilder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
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

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: qzpack <pack.qzp> <folder>\n");
        return 2;
    }
    const fs::path folder = argv[2];
    std::error_code error;
    std::vector<fs::path> files;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::follow_directory_symlink, error), end;
         !error && it != end; it.increment(error)) {
        if (it->is_regular_file() && !StaysLoose(it->path()))
            files.push_back(it->path());
    }
    if (error) {
        std::fprintf(stderr, "qzpack: cannot read %s: %s\n", argv[2], error.message().c_str());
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
    if (!pack.WriteFile(argv[1])) {
        std::fprintf(stderr, "qzpack: cannot write %s (too large?)\n", argv[1]);
        return 1;
    }
    std::printf("qzpack: %zu files into %s\n", pack.GetEntryCount(), argv[1]);
    return 0;
}
