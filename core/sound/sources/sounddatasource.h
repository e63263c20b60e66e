#pragma once
// Where a sound's samples come from: 16-bit signed little-endian PCM,
// addressed by byte position, with its rate, channel count, size and
// duration. One source serves every spooler of a sound, so reads from
// different positions interleave; reads take the sound lock.
//
// Builders make sources from file names; the registry picks the builder by
// the name's extension, or by the extension of a file that exists when the
// name has none it knows. Registration happens at start-up; main thread.

#include "core/platform/tstring.h"

#include <cstdint>
#include <memory>

class TSoundDataSource {
public:
    virtual ~TSoundDataSource() = default;
    // Copies up to `count` bytes from byte `position` to `destination` and
    // answers how many came: fewer at the end of the data, or where it
    // cannot be decoded; none from the end on.
    virtual uint32_t Read(void* destination, uint32_t position, uint32_t count) = 0;
    // Bytes of PCM in all.
    virtual uint64_t GetSize() const = 0;
    virtual int GetRate() const = 0;
    virtual int GetChannels() const = 0;
    virtual float GetDuration() const = 0;
};

class TSoundDataSourceBuilder {
public:
    virtual ~TSoundDataSourceBuilder() = default;
    // The source for `name`; `stream` asks for one that decodes from the
    // file while it plays. Empty when none can be made.
    virtual std::shared_ptr<TSoundDataSource> Build(const TString& name, bool stream) = 0;
};

// Sets the builder of an extension without the dot ("ogg"), replacing one;
// null removes it. The builder is not owned and must stay.
void RegisterSoundDataSource(const TString& extension, TSoundDataSourceBuilder* builder);
// The builder of the name's extension (exact comparison) builds the source,
// even when it then fails. Otherwise the first builder, in extension order,
// for which "<name>.<extension>" exists builds it from the name as given.
// Empty when no builder applies.
std::shared_ptr<TSoundDataSource> CreateSoundDataSource(const TString& name, bool stream);
