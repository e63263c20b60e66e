#include "core/platform/dllcollatehandler.h"

#include "core/os/system/diskpaths.h"
#include "core/os/system/exepath.h"
#include "core/platform/tstring.h"

#include <atomic>
#include <string>
#include <utility>

namespace {

std::atomic<TDllCollateHandler::TCollateFunction> gCollateSource{nullptr};

int ByteOrder(const char* a, const char* b)
{
    const auto* p = reinterpret_cast<const unsigned char*>(a);
    const auto* q = reinterpret_cast<const unsigned char*>(b);
    while (*p && *p == *q) {
        ++p;
        ++q;
    }
    if (*p == *q)
        return 0;
    return *p < *q ? -1 : 1;
}

} // namespace

TDllCollateHandler::TDllCollateHandler(std::unique_ptr<os::TModule> module, TCollateFunction collate)
    : mModule(std::move(module)), mCollate(collate)
{
}

TDllCollateHandler::TDllCollateHandler(TDllCollateHandler&& other) noexcept
    : mModule(std::move(other.mModule)), mCollate(other.mCollate)
{
}

std::unique_ptr<TDllCollateHandler> CreateCollateHandler()
{
    return CreateCollateHandler(os::ExecutableFolder());
}

std::unique_ptr<TDllCollateHandler> CreateCollateHandler(const std::string& folder)
{
    if (folder.empty())
        return nullptr;
    // An absent plug-in is the normal case and stays silent.
    const std::string path = folder + "qzlocale.dll";
    if (!os::CanRead(path))
        return nullptr;
    auto module = os::TModule::Load(path, folder);
    if (!module)
        return nullptr;
    auto collate = reinterpret_cast<TDllCollateHandler::TCollateFunction>(module->GetSymbol("qzCollate"));
    if (!collate)
        return nullptr; // the module is unloaded here
    return std::make_unique<TDllCollateHandler>(std::move(module), collate);
}

void SetCollateSource(TDllCollateHandler::TCollateFunction collate)
{
    gCollateSource.store(collate);
}

int CollateCompare(const char* a, const char* b)
{
    if (!a)
        a = "";
    if (!b)
        b = "";
    if (const auto source = gCollateSource.load())
        return source(a, b);
    // Tried once per process (thread-safe static initialisation); a failed
    // load is not retried. Deliberately never released: ordered maps in
    // other static objects may still compare while the process exits.
    static const TDllCollateHandler* const handler = CreateCollateHandler().release();
    return handler ? handler->Collate(a, b) : ByteOrder(a, b);
}
