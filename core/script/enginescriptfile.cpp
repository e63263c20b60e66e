/*
 * Adapts the engine's TFile to the script runtime's TScriptFile interface. The opener resolves a
 * name through the engine file layer and wraps the open file. UseEngineFilesForScripts registers
 * one static opener with luaL_setfileopener.
 */
#include "core/script/enginescriptfile.h"

#include "core/platform/file.h"

#include <cerrno>

namespace {

class TEngineScriptFile : public TScriptFile {
public:
    explicit TEngineScriptFile(std::unique_ptr<TFile> file) : mFile(std::move(file)) {}
    int GetChar() override
    {
        unsigned char c;
        // End of file and a failed read both give -1, and the byte comes back unsigned, so 0xFF is
        // never confused with -1.
        return mFile->Read(&c, 1) == 1 ? c : -1;
    }
    void UngetChar(int c) override
    {
        // -1 stands for end of file, so it is not handed to the file's Unget.
        if (c >= 0)
            mFile->Unget();
    }
    bool AtEnd() override { return mFile->AtEnd(); }
    size_t Read(void* out, size_t size) override
    {
        // TFile::Read takes an unsigned count and returns int, so requests are capped at
        // 0x7fffffff and a negative result becomes 0.
        unsigned count = size > 0x7fffffff ? 0x7fffffffu : unsigned(size);
        int read = mFile->Read(out, count);
        return read > 0 ? size_t(read) : 0;
    }
    // The engine's file layer reports failed reads as short reads.
    bool HasError() override { return false; }

private:
    std::unique_ptr<TFile> mFile;
};

} // namespace

std::unique_ptr<TScriptFile> TEngineScriptFileOpener::Open(const char* name, bool binary)
{
    auto file = std::make_unique<TFile>();
    if (!name || !file->Open(TString(name), binary ? kFileReadBinary : kFileReadText)) {
        errno = ENOENT;
        return nullptr;
    }
    return std::make_unique<TEngineScriptFile>(std::move(file));
}

void UseEngineFilesForScripts()
{
    // Static locals keep the opener alive after registration, and the flag makes only the first
    // call register it.
    static TEngineScriptFileOpener opener;
    static bool installed = false;
    if (!installed) {
        luaL_setfileopener(&opener);
        installed = true;
    }
}
