#pragma once
// The seed corpora of the fuzz targets, written by the engine's own writers
// (and the demo content its tools draw). Each target has one seed function,
// listed by target name in seedmain.cpp; fuzz_seeds <corpus folder>
// <repository> <generated assets> runs them all and writes
// <corpus folder>/<target>/<seed>.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace hmfuzz {

using TBytes = std::vector<uint8_t>;

inline TBytes ToBytes(std::string_view text)
{
    return TBytes(text.begin(), text.end());
}

class TSeeds {
public:
    TSeeds(std::filesystem::path folder, std::filesystem::path repository, std::filesystem::path generated)
        : mFolder(std::move(folder)), mRepository(std::move(repository)), mGenerated(std::move(generated))
    {
    }
    void Add(const std::string& name, const TBytes& bytes);
    void Add(const std::string& name, std::string_view text) { Add(name, ToBytes(text)); }
    // A file of the repository, and one of the assets the build's tools made.
    TBytes Repository(const std::string& relative) const;
    TBytes Generated(const std::string& relative) const;
    const std::filesystem::path& GetRepository() const { return mRepository; }
    // Seeds written; a writer that made none has failed.
    int Count() const { return mCount; }

private:
    std::filesystem::path mFolder;
    std::filesystem::path mRepository;
    std::filesystem::path mGenerated;
    int mCount = 0;
};

// One function a target, listed in the table of seedmain.cpp.
void WriteXmlSeeds(TSeeds& seeds);
void WriteZxmlSeeds(TSeeds& seeds);
void WriteStringTableSeeds(TSeeds& seeds);
void WritePackSeeds(TSeeds& seeds);
void WriteCipherSeeds(TSeeds& seeds);
void WriteBase64Seeds(TSeeds& seeds);
void WritePrefsDbSeeds(TSeeds& seeds);
void WriteCommandLineSeeds(TSeeds& seeds);
void WriteScriptSeeds(TSeeds& seeds);
void WriteChunkSeeds(TSeeds& seeds);
void WriteChunkCodeSeeds(TSeeds& seeds);
void WriteStringPackSeeds(TSeeds& seeds);
void WritePngSeeds(TSeeds& seeds);
void WriteJpegSeeds(TSeeds& seeds);
void WriteJp2Seeds(TSeeds& seeds);
void WriteTextureSeeds(TSeeds& seeds);
void WriteMeshSeeds(TSeeds& seeds);
void WriteHostChannelSeeds(TSeeds& seeds);
void WriteHiscoreFileSeeds(TSeeds& seeds);
void WriteHiscoreReplySeeds(TSeeds& seeds);
void WriteProfileSeeds(TSeeds& seeds);
void WriteHarnessSeeds(TSeeds& seeds);
void WriteAnmSeeds(TSeeds& seeds);
void WriteAnimXmlSeeds(TSeeds& seeds);
void WriteMvecSeeds(TSeeds& seeds);
void WriteParticleSeeds(TSeeds& seeds);
void WritePsdSeeds(TSeeds& seeds);
void WriteTextLayoutSeeds(TSeeds& seeds);
void WriteOggSeeds(TSeeds& seeds);

} // namespace hmfuzz
