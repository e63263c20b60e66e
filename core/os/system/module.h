#pragma once
// Native modules (plug-ins, optional helper libraries): ELF shared objects
// loaded by absolute path from the installation's own folder only, never
// from anywhere the user can write to.

#include <memory>
#include <string>

namespace os {

class TModule {
public:
    // Loads `path`, which must be absolute and, with every symbolic link
    // resolved, lie inside `allowedFolder` (also resolved). Null, with a
    // failure line, when it does not or when the loader refuses it.
    static std::unique_ptr<TModule> Load(const std::string& path, const std::string& allowedFolder);

    ~TModule();
    TModule(const TModule&) = delete;
    TModule& operator=(const TModule&) = delete;

    // Address of an exported symbol; null when there is none.
    void* GetSymbol(const char* name) const;
    // The resolved path the module was loaded from.
    const std::string& GetPath() const { return mPath; }

private:
    TModule(void* handle, std::string path) : mHandle(handle), mPath(std::move(path)) {}

    void* mHandle = nullptr;
    std::string mPath;
};

} // namespace os
