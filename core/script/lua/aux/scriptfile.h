#pragma once
// The file-reading interface under luaL_loadfile. The runtime depends on
// nothing of the engine, so the engine installs an opener over its own file
// layer (virtual names, packs); until then a standard-library opener over
// disk files serves tools and tests.

#include <memory>

class TScriptFile {
public:
    virtual ~TScriptFile() = default;
    // Next byte (0-255), or -1 at the end or on an error.
    virtual int GetChar() = 0;
    // Puts back the byte last read by GetChar (c as answered by it).
    virtual void UngetChar(int c) = 0;
    virtual bool AtEnd() = 0;
    // Reads up to size bytes; answers the count (0 at the end).
    virtual size_t Read(void* out, size_t size) = 0;
    // A read failed (not just reached the end).
    virtual bool HasError() = 0;
};

class TScriptFileOpener {
public:
    virtual ~TScriptFileOpener() = default;
    // Opens name for reading (binary or text mode); null on failure, with
    // errno describing why.
    virtual std::unique_ptr<TScriptFile> Open(const char* name, bool binary) = 0;
};

// Installs the opener used by luaL_loadfile (null: the disk opener). The
// opener must outlive every load; set once before states run.
void luaL_setfileopener(TScriptFileOpener* opener);
