/*
 * Byte sources over an engine file and over a borrowed byte run. Unget steps back one position and
 * returns the given byte without storing it, so the next GetChar rereads the underlying byte.
 */
#include "core/platform/getchar.h"

#include "core/platform/file.h"

TGetCharFile::TGetCharFile(const char* name) : mName(name)
{
    mFile = FileOpen(name, kFileReadBinary);
}

TGetCharFile::~TGetCharFile()
{
    FileClose(mFile);
}

int TGetCharFile::Unget(int byte)
{
    if (!mFile || FileTell(mFile) <= 0)
        return -1;
    FileSeek(mFile, -1, kSeekCurrent);
    return byte;
}

int TGetCharFile::GetChar()
{
    return mFile ? FileGetChar(mFile) : -1;
}

void TGetCharFile::Rewind()
{
    FileSeek(mFile, 0, kSeekStart);
}

void TGetCharFile::Reopen()
{
    FileClose(mFile);
    mFile = FileOpen(mName.CStr(), kFileReadBinary);
}

int TGetCharString::Unget(int byte)
{
    if (mPosition == 0)
        return -1;
    --mPosition;
    return byte;
}

int TGetCharString::GetChar()
{
    if (!mBytes || mPosition >= mLength)
        return -1;
    // The unsigned cast keeps bytes from 0x80 up positive, apart from the -1 end mark.
    return static_cast<unsigned char>(mBytes[mPosition++]);
}
