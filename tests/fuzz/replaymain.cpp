// Replays inputs through the fuzz targets without libFuzzer, so the test
// build (gcc, AddressSanitizer and UndefinedBehaviorSanitizer) runs every
// seed and reproducer without a second, clang build of the engine.
//
//   fuzz_replay <target> <file or folder>...
//
// Folders are read whole, below them too, in name order. Each input is
// handed over in a block of exactly its size, as libFuzzer does, so a read
// past its end is caught. A fault stops the program with the sanitizer's
// report; the input being run is named on stderr first.
#include "tests/fuzz/replaytargets.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace {

bool ReadFile(const std::filesystem::path& path, std::vector<char>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The inputs `argument` names: itself, or the files below it in name order.
bool CollectInputs(const char* argument, std::vector<std::filesystem::path>& inputs)
{
    const std::filesystem::path path(argument);
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) {
        inputs.push_back(path);
        return true;
    }
    if (!std::filesystem::is_directory(path, error))
        return false;
    std::vector<std::filesystem::path> found;
    for (std::filesystem::recursive_directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error))
            found.push_back(it->path());
    }
    if (error)
        return false;
    std::sort(found.begin(), found.end());
    inputs.insert(inputs.end(), found.begin(), found.end());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const hmfuzz::TReplayTarget* target = nullptr;
    if (argc >= 2) {
        for (const hmfuzz::TReplayTarget& t : hmfuzz::kReplayTargets) {
            if (std::strcmp(t.name, argv[1]) == 0)
                target = &t;
        }
    }
    if (!target || argc < 3) {
        std::fprintf(stderr, "usage: %s <target> <file or folder>...\ntargets:", argv[0]);
        for (const hmfuzz::TReplayTarget& t : hmfuzz::kReplayTargets)
            std::fprintf(stderr, " %s", t.name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    std::vector<std::filesystem::path> inputs;
    for (int i = 2; i < argc; ++i) {
        if (!CollectInputs(argv[i], inputs)) {
            std::fprintf(stderr, "fuzz_replay: cannot read %s\n", argv[i]);
            return 2;
        }
    }
    // A target without inputs checks nothing: the seeds were not written.
    if (inputs.empty()) {
        std::fprintf(stderr, "fuzz_replay: %s: no inputs\n", target->name);
        return 1;
    }
    std::vector<char> bytes;
    for (const std::filesystem::path& input : inputs) {
        if (!ReadFile(input, bytes)) {
            std::fprintf(stderr, "fuzz_replay: cannot read %s\n", input.c_str());
            return 2;
        }
        std::fprintf(stderr, "fuzz_replay: %s: %s\n", target->name, input.c_str());
        const size_t size = bytes.size();
        const std::unique_ptr<uint8_t[]> data(new uint8_t[size]);
        std::copy(bytes.begin(), bytes.end(), data.get());
        target->run(data.get(), size);
    }
    std::printf("fuzz_replay: %s: %zu inputs, clean\n", target->name, inputs.size());
    return 0;
}
