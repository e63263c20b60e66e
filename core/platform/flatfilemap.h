#pragma once
// A read-only slice of a mounted pack, opened through a name
// "@<pack index>:<offset>,<size>" (decimal). Reads copy straight from the
// pack's mapped view; the slice is checked against the view when opened.

#include "core/platform/filedata.h"

#include <cstdint>
#include <memory>

class TFileMapData;

class TFlatFileMap : public TFileData {
public:
    bool Open(TString name, int mode) override;
    void Close() override;
    void Unget() override;
    // Lands inside [0, size]. A target past the end (clamped to the size)
    // keeps the end flag; any other clears it.
    void Seek(int offset, int origin) override;
    int Length() override { return mSize; }
    int Tell() override { return mPosition; }
    // Reading past the slice end sets the end flag.
    int Read(void* buffer, unsigned count) override;
    int Write(const void*, int) override { return 0; }
    bool AtEnd() override { return mAtEnd; }

private:
    std::shared_ptr<const TFileMapData> mView;
    int mMode = 0;
    const uint8_t* mBase = nullptr;
    int mSize = 0;
    int mPosition = 0;
    bool mAtEnd = true;
};
