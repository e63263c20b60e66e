#pragma once
// A file on disk through a C-library stream.

#include "core/platform/filedata.h"

#include <cstdio>

class TDiskFileData : public TFileData {
public:
    TDiskFileData() = default;
    ~TDiskFileData() override;
    TDiskFileData(const TDiskFileData&) = delete;
    TDiskFileData& operator=(const TDiskFileData&) = delete;

    // `name` is a disk path. Any mode outside 0..5 opens for text reading.
    bool Open(TString name, int mode) override;
    void Close() override;
    void Unget() override;
    void Seek(int offset, int origin) override;
    int Length() override;
    int Tell() override;
    int Read(void* buffer, unsigned count) override;
    int Write(const void* bytes, int count) override;
    bool AtEnd() override;

private:
    FILE* mStream = nullptr;
    int mLastByte = -1;
    bool mText = false;
};
