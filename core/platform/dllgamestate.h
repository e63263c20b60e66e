#pragma once
// A game-state handler living in a plug-in module. The module is loaded by
// absolute path from the installation's assets folder only (never from the
// user-writable data folders) and unloaded when the handler is deleted.

#include "core/platform/gamestatehandler.h"
#include "core/platform/gamestateplugin.h"

#include <memory>

namespace os {
class TModule;
}

class TDllGameState : public TGameStateHandler {
public:
    TDllGameState();
    // Gives the plug-in's handler back to DestroyHandler, then unloads.
    ~TDllGameState() override;

    // `name` is a virtual file name; it must resolve to a file inside
    // `allowedFolder` (the assets folder). False when it does not resolve,
    // does not load, lacks an export or creates no handler; whatever was
    // obtained stays until the object is deleted.
    bool Load(const TString& name, const TString& allowedFolder);

    // Without a handler object every query answers false and GetState the
    // given value.
    bool SetState(const char* name, const char* value) override;
    TString GetState(const char* name, const TString& value) override;
    bool QueryRestartMode() override;
    bool QueryJumpToMenu() override;
    bool QueryMuteGame() override;
    bool QueryPause() override;

private:
    const THmStateHandlerTable* Table() const;
    using TQuerySlot = int (*THmStateHandlerTable::*)(void*);
    bool Ask(TQuerySlot slot) const;

    std::unique_ptr<os::TModule> mModule;
    THmCreateHandler mCreate = nullptr;
    THmDestroyHandler mDestroy = nullptr;
    void* mHandler = nullptr;
};
