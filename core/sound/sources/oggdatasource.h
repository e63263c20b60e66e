#pragma once
// Ogg Vorbis through vorbisfile. A streamed source decodes from the engine
// file while it plays (music); one that is not streamed decodes from a copy
// of the whole compressed file in memory, and the builder decodes short
// ones (under two seconds, or all with "keepogguncompressed") into a
// TMemDataSource instead. Files come through the engine's file system, so
// loose files, pack entries and memory blocks all serve.
//
// Damaged data ends the sound where it stops decoding: a hole in the
// stream is skipped, any other decoding error is the end.

#include "core/platform/tstring.h"
#include "core/sound/sources/sounddatasource.h"

#include <cstdint>
#include <memory>
#include <vector>

class TOggDataSource : public TSoundDataSource {
public:
    // Compressed files larger than this are not read into memory.
    static constexpr uint64_t kMaxFileBytes = 256u << 20;

    TOggDataSource();
    ~TOggDataSource() override;
    TOggDataSource(const TOggDataSource&) = delete;
    TOggDataSource& operator=(const TOggDataSource&) = delete;

    // Opens the engine file `name`, else `name` + ".ogg" (false, silently,
    // when neither opens); false with "OGG file could not be opened" when it
    // is not Ogg Vorbis. With `stream` the file stays open for decoding,
    // otherwise it is read into memory and closed.
    bool Open(const TString& name, bool stream);
    // Decodes from `file`, a whole Ogg Vorbis file, which the source keeps.
    bool OpenMemory(std::vector<uint8_t> file);

    uint32_t Read(void* destination, uint32_t position, uint32_t count) override;
    uint64_t GetSize() const override { return mSize; }
    int GetRate() const override { return mRate; }
    int GetChannels() const override { return mChannels; }
    float GetDuration() const override { return mDuration; }

private:
    struct TDecoder;
    bool Start(std::unique_ptr<TDecoder> decoder);
    // Decodes whole frames into `destination` until `bytes` came or the
    // data ends; advances the decoder position.
    uint32_t Decode(uint8_t* destination, uint32_t bytes);

    std::unique_ptr<TDecoder> mDecoder;
    int mRate = 0;
    int mChannels = 0;
    float mDuration = 0.0f;
    uint64_t mSize = 0;
    // The decoder's byte position, always on a frame.
    uint64_t mPosition = 0;
};

class TOggDataSourceBuilder : public TSoundDataSourceBuilder {
public:
    std::shared_ptr<TSoundDataSource> Build(const TString& name, bool stream) override;
};

// Registers the Ogg builder under "ogg"; once, at start-up.
void RegisterOggDataSource();
