#pragma once
// The one interface behind every engine file handle: disk files, memory
// blocks and slices of mounted packs all implement it.

#include "core/platform/tstring.h"

// Open modes. 0 and 1 are the reading modes; text modes drop CR bytes on
// every read and write what they are given.
enum TFileMode : int {
    kFileReadBinary = 0,
    kFileReadText = 1,
    kFileWriteBinary = 2,
    kFileWriteText = 3,
    kFileAppendBinary = 4,
    kFileAppendText = 5,
};

// Seek origins. Note the order: 0 is the current position, not the start.
enum TSeekOrigin : int {
    kSeekCurrent = 0,
    kSeekStart = 1,
    kSeekEnd = 2,
};

inline bool IsReadMode(int mode)
{
    return mode == kFileReadBinary || mode == kFileReadText;
}

class TFileData {
public:
    virtual ~TFileData() = default;
    // False when the name cannot be opened in that mode.
    virtual bool Open(TString name, int mode) = 0;
    virtual void Close() = 0;
    // Gives back the last byte read.
    virtual void Unget() = 0;
    virtual void Seek(int offset, int origin) = 0;
    virtual int Length() = 0;
    virtual int Tell() = 0;
    // Bytes stored into `buffer`, at most `count`.
    virtual int Read(void* buffer, unsigned count) = 0;
    // Bytes written.
    virtual int Write(const void* bytes, int count) = 0;
    virtual bool AtEnd() = 0;
};
