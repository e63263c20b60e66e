/*
 * Builds the seed corpus of every fuzz target. The entries of the table are visited in order: each
 * target's folder under the corpus folder is cleared, a TSeeds is set up over it, the repository
 * and the generated assets, and the target's writer fills it. A writer that adds no seed is
 * reported and counted as a failure, but the loop goes on with the others.
 */
#include "tests/fuzz/seeds/seedwriter.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

// Name and writer of one target. The name is also the corpus subfolder.
struct TTarget {
    const char* name;
    void (*write)(hmfuzz::TSeeds& seeds);
};

// Every fuzz target by its name (fuzz_<name>), with its seed writer.
constexpr TTarget kTargets[] = {
    {"xml", hmfuzz::WriteXmlSeeds},
    {"zxml", hmfuzz::WriteZxmlSeeds},
    {"stringtable", hmfuzz::WriteStringTableSeeds},
    {"pack", hmfuzz::WritePackSeeds},
    {"cipher", hmfuzz::WriteCipherSeeds},
    {"base64", hmfuzz::WriteBase64Seeds},
    {"prefsdb", hmfuzz::WritePrefsDbSeeds},
    {"commandline", hmfuzz::WriteCommandLineSeeds},
    {"script", hmfuzz::WriteScriptSeeds},
    {"chunk", hmfuzz::WriteChunkSeeds},
    {"chunkcode", hmfuzz::WriteChunkCodeSeeds},
    {"stringpack", hmfuzz::WriteStringPackSeeds},
    {"png", hmfuzz::WritePngSeeds},
    {"jpeg", hmfuzz::WriteJpegSeeds},
    {"jp2", hmfuzz::WriteJp2Seeds},
    {"texture", hmfuzz::WriteTextureSeeds},
    {"mesh", hmfuzz::WriteMeshSeeds},
    {"hostchannel", hmfuzz::WriteHostChannelSeeds},
    {"hiscorefile", hmfuzz::WriteHiscoreFileSeeds},
    {"hiscorereply", hmfuzz::WriteHiscoreReplySeeds},
    {"profile", hmfuzz::WriteProfileSeeds},
    {"harness", hmfuzz::WriteHarnessSeeds},
    {"anm", hmfuzz::WriteAnmSeeds},
    {"animxml", hmfuzz::WriteAnimXmlSeeds},
    {"mvec", hmfuzz::WriteMvecSeeds},
    {"particles", hmfuzz::WriteParticleSeeds},
    {"psd", hmfuzz::WritePsdSeeds},
    {"textlayout", hmfuzz::WriteTextLayoutSeeds},
    {"ogg", hmfuzz::WriteOggSeeds},
};

} // namespace

// fuzz_seeds <corpus folder> <repository> <generated assets>
int main(int argc, char** argv)
{
    // Needs exactly the three folders. A wrong argument count prints the usage and exits with 2,
    // apart from the 1 for failed writers.
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <corpus folder> <repository> <generated assets>\n", argv[0]);
        return 2;
    }
    int failures = 0;
    for (const TTarget& target : kTargets) {
        const std::filesystem::path folder = std::filesystem::path(argv[1]) / target.name;
        std::error_code error;
        // Removal uses an error_code, so a folder that does not exist yet does not throw, and no
        // seed from an earlier run is left behind.
        std::filesystem::remove_all(folder, error);
        hmfuzz::TSeeds seeds(folder, argv[2], argv[3]);
        target.write(seeds);
        if (seeds.Count() == 0) {
            std::fprintf(stderr, "fuzz_seeds: no seeds for %s\n", target.name);
            ++failures;
        }
    }
    // Exits with 1 if at least one target got no seeds, else 0.
    return failures ? 1 : 0;
}
