#include "core/os/system/module.h"

#include "core/os/system/oslog.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>

namespace os {
namespace {

// realpath into a string; empty when the path does not resolve.
std::string Resolve(const std::string& path)
{
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved)
        return {};
    std::string result(resolved);
    std::free(resolved);
    return result;
}

} // namespace

std::unique_ptr<TModule> TModule::Load(const std::string& path, const std::string& allowedFolder)
{
    if (path.empty() || path[0] != '/' || allowedFolder.empty() || allowedFolder[0] != '/') {
        ReportFailure("Module %s: only absolute paths are loaded", path.c_str());
        return nullptr;
    }
    const std::string file = Resolve(path);
    std::string folder = Resolve(allowedFolder);
    if (file.empty() || folder.empty()) {
        ReportFailure("Module %s: not found", path.c_str());
        return nullptr;
    }
    if (folder.back() != '/')
        folder += '/';
    // Compared after resolving, so neither "..", nor a link, nor a sibling
    // folder sharing a prefix can lead out of the installation.
    if (file.compare(0, folder.size(), folder) != 0) {
        ReportFailure("Module %s: outside %s, not loaded", path.c_str(), folder.c_str());
        return nullptr;
    }
    dlerror();
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        ReportFailure("Module %s: %s", path.c_str(), why ? why : "cannot load");
        return nullptr;
    }
    return std::unique_ptr<TModule>(new TModule(handle, file));
}

TModule::~TModule()
{
    if (mHandle)
        dlclose(mHandle);
}

void* TModule::GetSymbol(const char* name) const
{
    if (!mHandle || !name)
        return nullptr;
    return dlsym(mHandle, name);
}

} // namespace os
