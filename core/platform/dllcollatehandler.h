#pragma once
// The optional collation plug-in: a native module "qzlocale.dll" beside the
// executable exporting
//     int qzCollate(const char* a, const char* b);
// over NUL-terminated UTF-8 texts, negative / 0 / positive. It is looked for
// once per process, at the first comparison that needs it; without it the
// collation is byte order.

#include "core/os/system/module.h"

#include <memory>
#include <string>

class TDllCollateHandler {
public:
    using TCollateFunction = int (*)(const char* a, const char* b);

    // Takes over the loaded module and the address of its collation function.
    TDllCollateHandler(std::unique_ptr<os::TModule> module, TCollateFunction collate);
    // Hands the module over; the source keeps none, so it is unloaded once.
    TDllCollateHandler(TDllCollateHandler&& other) noexcept;
    TDllCollateHandler(const TDllCollateHandler&) = delete;
    TDllCollateHandler& operator=(const TDllCollateHandler&) = delete;
    TDllCollateHandler& operator=(TDllCollateHandler&&) = delete;
    virtual ~TDllCollateHandler() = default;

    int Collate(const char* a, const char* b) const { return mCollate(a, b); }

private:
    std::unique_ptr<os::TModule> mModule;
    TCollateFunction mCollate;
};

// Loads "qzlocale.dll" from the executable's folder and finds "qzCollate".
// Null, silently, when either is missing.
std::unique_ptr<TDllCollateHandler> CreateCollateHandler();
// The same from `folder` (absolute, with a trailing '/').
std::unique_ptr<TDllCollateHandler> CreateCollateHandler(const std::string& folder);

// Test hook: a collation that replaces the plug-in and byte order for the
// whole process; nullptr restores them.
void SetCollateSource(TDllCollateHandler::TCollateFunction collate);
