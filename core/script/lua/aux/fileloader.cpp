// luaL_loadfile over the installed TScriptFileOpener. A file whose first
// byte is neither white space nor printable is precompiled code or UTF-16
// text, so it is reopened in binary mode before loading.
#include "auxlib.h"
#include "scriptfile.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Owns the FILE it is given: the destructor closes it, so a file opened by Open is closed when the
// unique_ptr holding it is destroyed.
class TDiskScriptFile : public TScriptFile {
public:
    explicit TDiskScriptFile(std::FILE* f) : mFile(f) {}
    ~TDiskScriptFile() override { std::fclose(mFile); }
    int GetChar() override { return std::getc(mFile); }
    void UngetChar(int c) override { std::ungetc(c, mFile); }
    bool AtEnd() override { return std::feof(mFile) != 0; }
    size_t Read(void* out, size_t size) override { return std::fread(out, 1, size, mFile); }
    bool HasError() override { return std::ferror(mFile) != 0; }

private:
    std::FILE* mFile;
};

class TDiskScriptFileOpener : public TScriptFileOpener {
public:
    std::unique_ptr<TScriptFile> Open(const char* name, bool binary) override
    {
        // Text mode is the first attempt; luaL_loadfile asks for binary mode only when it reopens
        // a file whose first byte is not text.
        std::FILE* f = std::fopen(name, binary ? "rb" : "r");
        if (!f)
            return nullptr;
        return std::make_unique<TDiskScriptFile>(f);
    }
};

TDiskScriptFileOpener gDiskOpener;
TScriptFileOpener* gOpener = &gDiskOpener;

constexpr size_t ReadBlockSize = 512;

struct SLoadState {
    TScriptFile* file;
    char buff[ReadBlockSize];
};

// Chunk reader for lua_load. Each call refills the same buff with up to 512 bytes, so the pointer
// it answers is good only until the next call. Null ends the chunk, both when the file is at its
// end and when Read gives 0 bytes.
const char* ReadFile(lua_State*, void* ud, size_t* size)
{
    auto* lf = static_cast<SLoadState*>(ud);
    if (lf->file->AtEnd())
        return nullptr;
    *size = lf->file->Read(lf->buff, ReadBlockSize);
    return *size > 0 ? lf->buff : nullptr;
}

// Replaces the chunk name at fnameindex with the error text.
int ErrFile(lua_State* L, int fnameindex, int err)
{
    // The +1 skips the '@' put before the name: "@init.lua" gives "init.lua".
    const char* filename = lua_tostring(L, fnameindex) + 1;
    lua_pushfstring(L, "cannot read %s: %s", filename, std::strerror(err));
    // The message was pushed above the chunk name, so removing the name leaves only the message,
    // in the name's old slot.
    lua_remove(L, fnameindex);
    return LUA_ERRFILE;
}

} // namespace

void luaL_setfileopener(TScriptFileOpener* opener)
{
    // Null falls back to the disk opener, so gOpener is never null.
    gOpener = opener ? opener : &gDiskOpener;
}

int luaL_loadfile(lua_State* L, const char* filename)
{
    // The chunk name goes in this slot. Every exit removes it, so only the function or the message
    // is left above the caller's values.
    int fnameindex = lua_gettop(L) + 1;
    if (!filename) {
        // No standard-input mode: the engine's files have no such stream.
        lua_pushstring(L, "@?");
        return ErrFile(L, fnameindex, ENOENT);
    }
    lua_pushfstring(L, "@%s", filename);
    errno = 0;
    std::unique_ptr<TScriptFile> file = gOpener->Open(filename, false);
    if (!file)
        return ErrFile(L, fnameindex, errno ? errno : ENOENT);
    // One byte is read and put back, so the load still sees it when the file stays open in text
    // mode.
    int c = file->GetChar();
    file->UngetChar(c);
    // EOF counts as not text, so an empty file is also reopened in binary mode.
    bool text = c != EOF && (std::isspace(c) || std::isprint(c));
    if (!text) {
        file.reset();
        errno = 0;
        file = gOpener->Open(filename, true);
        if (!file)
            return ErrFile(L, fnameindex, errno ? errno : ENOENT);
    }
    SLoadState lf;
    lf.file = file.get();
    int status = lua_load(L, ReadFile, &lf, lua_tostring(L, -1));
    // A read error replaces lua_load's status. settop drops whatever lua_load pushed, which leaves
    // the chunk name on top for ErrFile.
    if (file->HasError()) {
        int err = errno ? errno : EIO;
        lua_settop(L, fnameindex);
        return ErrFile(L, fnameindex, err);
    }
    lua_remove(L, fnameindex);
    return status;
}
