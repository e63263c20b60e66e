/*
 * Writes seed files into one target's folder and reads inputs from the repository and the
 * generated assets. Add creates the folder on demand, and Count counts only writes whose stream is
 * still good. A source file that cannot be opened reads as empty bytes.
 */
#include "tests/fuzz/seeds/seedwriter.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace hmfuzz {

void TSeeds::Add(const std::string& name, const TBytes& bytes)
{
    std::filesystem::create_directories(mFolder);
    // trunc replaces a seed file of the same name, but each such Add still counts again.
    std::ofstream out(mFolder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (out)
        ++mCount;
}

namespace {

TBytes ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TBytes TSeeds::Repository(const std::string& relative) const
{
    return ReadAll(mRepository / relative);
}

TBytes TSeeds::Generated(const std::string& relative) const
{
    return ReadAll(mGenerated / relative);
}

} // namespace hmfuzz
