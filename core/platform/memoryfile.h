#pragma once
// A read-only block of memory opened through a name "&<address>,<size>"
// (decimal), as RegisterMemoryFile makes them.

#include "core/platform/filedata.h"

#include <cstdint>

class TMemoryFile : public TFileData {
public:
    // Only the reading modes are accepted; an address of 0 fails.
    bool Open(TString name, int mode) override;
    void Close() override;
    void Unget() override;
    // Lands inside [0, size]: before the start clamps to 0, past the end to the size.
    void Seek(int offset, int origin) override;
    int Length() override { return mSize; }
    int Tell() override { return mPosition; }
    int Read(void* buffer, unsigned count) override;
    int Write(const void*, int) override { return 0; }
    bool AtEnd() override { return mPosition >= mSize; }

private:
    const uint8_t* mBase = nullptr;
    int mPosition = 0;
    int mSize = 0;
    int mMode = 0;
};

// Reads CR-free text or raw bytes from [base + *position, base + size),
// storing at most `count` bytes; shared by memory blocks and pack slices.
int ReadMemoryRun(const uint8_t* base, int size, int* position, void* buffer, unsigned count, bool text);

// Where a seek from `position` in a run of `size` bytes aims, before any
// clamping; false for an unknown origin.
bool SeekMemoryTarget(int position, int size, int offset, int origin, long long& target);

// Clamped seek arithmetic shared by memory blocks and pack slices: the
// target clamped to [0, size]; an unknown origin stays at `position`.
int SeekMemoryRun(int position, int size, int offset, int origin);

// A decimal number at `text` ending at `stop` ('\0' for the end of the text);
// false on anything else (no digits, overflow), so damaged names never open.
// `end` receives the position of `stop`.
bool ParseMemoryNameNumber(const char* text, char stop, unsigned long long& value, const char** end);
