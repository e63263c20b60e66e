#include "core/platform/diskfiledata.h"

#include <algorithm>

TDiskFileData::~TDiskFileData()
{
    Close();
}

bool TDiskFileData::Open(TString name, int mode)
{
    Close();
    if (name.Length() == 0)
        return false;
    static const char* const kModeTexts[] = {"rb", "rb", "wb", "wb", "ab", "ab"};
    if (mode < kFileReadBinary || mode > kFileAppendText)
        mode = kFileReadText;
    mStream = std::fopen(name.CStr(), kModeTexts[mode]);
    mText = mode == kFileReadText;
    mLastByte = -1;
    return mStream != nullptr;
}

void TDiskFileData::Close()
{
    if (mStream)
        std::fclose(mStream);
    mStream = nullptr;
    mLastByte = -1;
}

void TDiskFileData::Unget()
{
    if (mStream && mLastByte >= 0)
        std::ungetc(mLastByte, mStream);
    mLastByte = -1;
}

void TDiskFileData::Seek(int offset, int origin)
{
    if (!mStream)
        return;
    static const int kOrigins[] = {SEEK_CUR, SEEK_SET, SEEK_END};
    if (origin < kSeekCurrent || origin > kSeekEnd)
        return;
    std::fseek(mStream, offset, kOrigins[origin]);
}

int TDiskFileData::Length()
{
    if (!mStream)
        return 0;
    const long here = std::ftell(mStream);
    std::fseek(mStream, 0, SEEK_END);
    const long length = std::ftell(mStream);
    std::fseek(mStream, here, SEEK_SET);
    return length < 0 ? 0 : int(length);
}

int TDiskFileData::Tell()
{
    return mStream ? int(std::ftell(mStream)) : -1;
}

int TDiskFileData::Read(void* buffer, unsigned count)
{
    if (!mStream || !buffer)
        return 0;
    // Whole blocks from the stream: scenes and packs are megabytes, and a
    // call per byte cost more than decoding them. Text mode reads through a
    // block of its own, so that the carriage returns it drops never land in
    // the caller's memory past what the call returns, and reads on until
    // `count` bytes are kept or the file ends.
    auto* out = static_cast<unsigned char*>(buffer);
    unsigned stored = 0;
    if (count == 1) {
        // Readers that go a character at a time (scripts, lines).
        int c = std::fgetc(mStream);
        while (mText && c == '\r')
            c = std::fgetc(mStream);
        if (c == EOF)
            return 0;
        *out = static_cast<unsigned char>(c);
        stored = 1;
    } else if (!mText) {
        stored = unsigned(std::fread(out, 1, count, mStream));
    } else {
        unsigned char block[4096];
        while (stored < count) {
            const size_t got = std::fread(block, 1, std::min<size_t>(sizeof block, count - stored), mStream);
            if (got == 0)
                break;
            for (size_t i = 0; i < got; ++i) {
                if (block[i] != '\r')
                    out[stored++] = block[i];
            }
        }
    }
    if (stored > 0)
        mLastByte = out[stored - 1];
    return int(stored);
}

int TDiskFileData::Write(const void* bytes, int count)
{
    if (!mStream || !bytes || count <= 0)
        return 0;
    return int(std::fwrite(bytes, 1, size_t(count), mStream));
}

bool TDiskFileData::AtEnd()
{
    return !mStream || std::feof(mStream) != 0;
}
