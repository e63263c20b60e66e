/*
 * Opens engine files and wraps TFile in C-style calls that accept a null handle. Open resolves the
 * name and picks the data object by its first character: '@' gives a pack slice, '&' a memory
 * block, and anything else a disk file. For writing, the missing folders under the user or common
 * data folder are made first. The free functions treat null as a closed file. FileGetLine is built
 * on FileGetChar and FileUngetChar.
 */
#include "core/platform/file.h"

#include "core/os/system/diskpaths.h"
#include "core/platform/diskfiledata.h"
#include "core/platform/filemap.h"
#include "core/platform/flatfilemap.h"
#include "core/platform/memoryfile.h"

#include <string>

namespace {

// True only when head is non-empty and text goes on with '/' right after it. So "/d/user" matches
// "/d/user/x", but not "/d/users/x" or "/d/user" itself.
bool StartsWith(const std::string& text, const std::string& head)
{
    return !head.empty() && text.size() > head.size() && text.compare(0, head.size(), head) == 0 &&
           text[head.size()] == '/';
}

// Creates the missing folders between a data folder and the file name.
// Paths outside the user and common folders get no folders made.
void MakeWriteFolders(const std::string& path)
{
    std::string base;
    for (const TString& folder : {GetDataFolder(kUserFolder), GetDataFolder(kCommonFolder)}) {
        const std::string candidate = folder.CStr();
        if (StartsWith(path, candidate)) {
            base = candidate;
            break;
        }
    }
    if (base.empty())
        return;
    std::string current = base;
    // Scanning starts past the base and its slash, and each further '/' closes one segment. The
    // file name has no slash after it, so it never becomes a folder. For example, base "/u" and
    // path "/u/a//b/f" make "/u/a" and "/u/a/b"; the empty segment from "//" is skipped.
    size_t i = base.size() + 1;
    for (;;) {
        const size_t slash = path.find('/', i);
        if (slash == std::string::npos)
            break;
        const std::string segment = path.substr(i, slash - i);
        i = slash + 1;
        if (segment.empty())
            continue;
        current += "/" + segment;
        // Existing folders are left alone, and the result of MakeFolder is not checked here.
        if (!os::CanReadWrite(current))
            os::MakeFolder(current);
    }
}

} // namespace

bool TFile::Open(TString name, int mode)
{
    // Closing first means a failed open leaves the handle closed rather than holding the previous
    // file.
    Close();
    const TString target = ResolvePath(name, IsReadMode(mode));
    if (target.Length() == 0)
        return false;
    std::unique_ptr<TFileData> data;
    switch (target.CStr()[0]) {
    case '@':
        data = std::make_unique<TFlatFileMap>();
        break;
    case '&':
        data = std::make_unique<TMemoryFile>();
        break;
    default:
        if (!IsReadMode(mode))
            MakeWriteFolders(target.CStr());
        data = std::make_unique<TDiskFileData>();
        break;
    }
    // mData is set only after success, so a data object that fails to open is destroyed with the
    // local.
    if (!data->Open(target, mode))
        return false;
    mData = std::move(data);
    return true;
}

TFile* FileOpen(const char* name, int mode)
{
    auto* file = new TFile;
    if (!file->Open(TString(name), mode)) {
        delete file;
        return nullptr;
    }
    return file;
}

void FileClose(TFile* file)
{
    delete file;
}

void FileSeek(TFile* file, int offset, int origin)
{
    if (file)
        file->Seek(offset, origin);
}

int FileTell(TFile* file)
{
    return file ? file->Tell() : -1;
}

int FileRead(TFile* file, void* buffer, unsigned count)
{
    return file ? file->Read(buffer, count) : 0;
}

int FileWrite(TFile* file, const void* bytes, int count)
{
    return file ? file->Write(bytes, count) : 0;
}

bool FileAtEnd(TFile* file)
{
    return file ? file->AtEnd() : true;
}

int FileGetChar(TFile* file)
{
    // A null handle and the end of the file both give -1.
    if (!file || file->AtEnd())
        return -1;
    unsigned char byte = 0;
    return file->Read(&byte, 1) == 1 ? byte : -1;
}

void FileUngetChar(TFile* file)
{
    if (file)
        file->Unget();
}

bool FileError(TFile* file)
{
    return !file || !file->IsOpen();
}

char* FileGetLine(TFile* file, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return nullptr;
    int n = 0;
    bool gotAny = false;
    // One byte is kept free for the NUL. The LF after a CR is read only while there is still room;
    // otherwise it stays for the next call. A byte read after a CR that is not LF is given back.
    while (n < size - 1) {
        const int c = FileGetChar(file);
        if (c < 0)
            break;
        gotAny = true;
        buffer[n++] = char(c);
        if (c == '\n')
            break;
        if (c == '\r') {
            if (n < size - 1) {
                const int next = FileGetChar(file);
                if (next == '\n')
                    buffer[n++] = '\n';
                else if (next >= 0)
                    FileUngetChar(file);
            }
            break;
        }
    }
    buffer[n] = '\0';
    // With room for a byte and nothing read, the file was at its end. With size 1 nothing can be
    // read, so the result is null only if the file is also at its end.
    if (!gotAny && size > 1)
        return nullptr;
    if (!gotAny && FileAtEnd(file))
        return nullptr;
    return buffer + n;
}

std::string FileReadRest(TFile* file)
{
    // Length is allocated, then the string shrinks to what Read returned, which is smaller when
    // reading starts mid-file or text mode drops CRs.
    const int length = file ? file->Length() : 0;
    if (length <= 0)
        return std::string();
    std::string data(size_t(length), '\0');
    const int got = FileRead(file, data.data(), unsigned(length));
    data.resize(size_t(got > 0 ? got : 0));
    return data;
}

TString GetFullPath(const TString& path)
{
    return TString(os::AbsolutePath(path.CStr()).c_str());
}
