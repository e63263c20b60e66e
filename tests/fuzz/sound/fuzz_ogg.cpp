// Ogg Vorbis sound sources. The input is:
//   byte 0: how the file is opened: 0 decoded from a copy in memory, 1
//   streamed from the engine file, 2 through the source builder (which
//   decodes short sounds whole);
//   then the file.
// Up to a quarter megabyte of samples is read, from the start, from the
// middle and past the end.
//
// Two faults of the system's libraries, each shown by a program that uses
// vorbisfile alone, are suppressed here; the game plays sounds only from
// its own installation:
// - a damaged page makes libogg read past its buffers inside
//   ogg_stream_pagein: ogg.supp, beside this file, suppresses that frame;
// - when ov_open_callbacks fails on damaged headers, vorbisfile keeps the
//   list of serial numbers it was collecting (8 bytes): the leak checker
//   leaves blocks that vorbisfile allocated itself alone. The source's
//   own closing of what it opened is checked by the sound tests.
#include "tests/fuzz/fuzzsupport.h"

#include "core/sound/sources/oggdatasource.h"

#include <algorithm>
#include <memory>
#include <vector>

extern "C" const char* __asan_default_options()
{
    return "suppressions=" HM_FUZZ_OGG_SUPPRESSIONS;
}

// Quietly: libFuzzer checks for leaks after many inputs.
extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libvorbisfile.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int mode = data[0] % 3;
    ++data;
    --size;
    std::shared_ptr<TSoundDataSource> source;
    if (mode == 0) {
        auto ogg = std::make_shared<TOggDataSource>();
        if (ogg->OpenMemory(std::vector<uint8_t>(data, data + size)))
            source = ogg;
    } else {
        ClearFileMap();
        hmfuzz::Expose("fuzz.ogg", data, size);
        if (mode == 1) {
            auto ogg = std::make_shared<TOggDataSource>();
            if (ogg->Open(TString("fuzz"), true))
                source = ogg;
        } else {
            source = TOggDataSourceBuilder().Build(TString("fuzz.ogg"), false);
        }
    }
    if (!source)
        return 0;
    source->GetRate();
    source->GetChannels();
    source->GetDuration();
    const uint64_t total = source->GetSize();
    std::vector<uint8_t> buffer(65536);
    for (uint64_t position : {uint64_t(0), uint64_t(65536), total / 2, total > 8 ? total - 8 : 0, total + 4096}) {
        const auto at = uint32_t(std::min<uint64_t>(position, UINT32_MAX));
        source->Read(buffer.data(), at, uint32_t(buffer.size()));
    }
    return 0;
}
