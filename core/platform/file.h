#pragma once
// The engine's file handle and the C-style functions over heap handles.
// Names are virtual (see filemap.h); TFile::Open picks the TFileData that
// the resolved name needs: a pack slice, a memory block or a disk file.

#include "core/platform/filedata.h"
#include "core/platform/tstring.h"

#include <memory>
#include <string>

class TFile {
public:
    TFile() = default;
    ~TFile() = default;
    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;

    // Closes what is open, resolves `name` (reading for modes 0 and 1) and
    // opens it. Writing modes create the missing folders of a path inside
    // the user or common data folder first. False leaves the handle closed.
    bool Open(TString name, int mode);
    // Takes over an already opened TFileData (tests and special sources).
    void Adopt(std::unique_ptr<TFileData> data) { mData = std::move(data); }

    bool IsOpen() const { return mData != nullptr; }
    void Close() { mData.reset(); }
    bool AtEnd() { return mData ? mData->AtEnd() : true; }
    int Length() { return mData ? mData->Length() : 0; }
    int Tell() { return mData ? mData->Tell() : -1; }
    int Read(void* buffer, unsigned count) { return mData ? mData->Read(buffer, count) : 0; }
    int Write(const void* bytes, int count) { return mData ? mData->Write(bytes, count) : 0; }
    void Seek(int offset, int origin)
    {
        if (mData)
            mData->Seek(offset, origin);
    }
    void Unget()
    {
        if (mData)
            mData->Unget();
    }

private:
    std::unique_ptr<TFileData> mData;
};

// Heap handles: null when the open fails. FileClose accepts null.
TFile* FileOpen(const char* name, int mode);
void FileClose(TFile* file);
void FileSeek(TFile* file, int offset, int origin);
int FileTell(TFile* file);
int FileRead(TFile* file, void* buffer, unsigned count);
int FileWrite(TFile* file, const void* bytes, int count);
bool FileAtEnd(TFile* file);
// The next byte as 0..255, or -1 at the end or when nothing was read.
int FileGetChar(TFile* file);
void FileUngetChar(TFile* file);
// True when the handle holds no file data.
bool FileError(TFile* file);

// Reads one line into `buffer` (at most size - 1 bytes, NUL-terminated).
// A line ends after LF, after CR, or after one CR LF pair, which is kept
// whole in the buffer when it fits. Returns the terminator's address, or
// null when nothing could be read because the file is at its end; a last
// line without a line break is returned like any other.
char* FileGetLine(TFile* file, char* buffer, int size);

// The bytes from the file's position to its end (without CRs in text
// mode); empty for a null handle or an empty file.
std::string FileReadRest(TFile* file);

// Absolute form of a disk path ("" on failure); lexical, so the path need
// not exist.
TString GetFullPath(const TString& path);
