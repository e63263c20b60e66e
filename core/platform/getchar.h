#pragma once
// Byte sources for the XML reader.

#include "core/platform/tstring.h"

#include <cstddef>

class TFile;

class TGetChar {
public:
    virtual ~TGetChar() = default;
    // Gives back one byte; the byte, or -1 when nothing can be given back.
    virtual int Unget(int byte) = 0;
    // The next byte as 0..255, or -1 at the end.
    virtual int GetChar() = 0;
    virtual void Rewind() = 0;
};

// Reads an engine file byte by byte (binary mode).
class TGetCharFile : public TGetChar {
public:
    explicit TGetCharFile(const char* name);
    ~TGetCharFile() override;
    TGetCharFile(const TGetCharFile&) = delete;
    TGetCharFile& operator=(const TGetCharFile&) = delete;

    int Unget(int byte) override;
    int GetChar() override;
    void Rewind() override;
    // Closes the file and opens it again by its name.
    virtual void Reopen();

    bool IsOpen() const { return mFile != nullptr; }
    TFile* GetFile() const { return mFile; }

private:
    TFile* mFile = nullptr;
    TString mName;
};

// Reads a byte run in memory; the bytes are not owned.
class TGetCharString : public TGetChar {
public:
    TGetCharString(const char* bytes, size_t length) : mBytes(bytes), mLength(length) {}
    int Unget(int byte) override;
    int GetChar() override;
    void Rewind() override { mPosition = 0; }

private:
    const char* mBytes;
    size_t mLength;
    size_t mPosition = 0;
};
