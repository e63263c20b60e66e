// Writes the game's sounds into an assets folder:  soundgen <assets folder>
// Run by the build, so a fresh clone gets them without binaries in the
// repository.

#include "catalogue.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: soundgen <assets folder>\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    for (const soundgen::TSoundFile& file : soundgen::Catalogue()) {
        const std::vector<uint8_t> bytes = file.make();
        const std::filesystem::path path = root / file.name;
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (bytes.empty() || !out) {
            std::fprintf(stderr, "soundgen: could not write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
