/*
 * Loads a plug-in module, fetches its CreateHandler and DestroyHandler exports, and keeps the
 * handler object that CreateHandler returns. The first pointer-sized field of that object is read
 * as a pointer to a function table. Every state call and query goes through that table with the
 * handler passed back as its first argument. A missing handler, table or table entry makes a call
 * answer false or return the caller's value.
 */
#include "core/platform/dllgamestate.h"

#include "core/os/system/module.h"
#include "core/platform/file.h"
#include "core/platform/filemap.h"

TDllGameState::TDllGameState() = default;

TDllGameState::~TDllGameState()
{
    // DestroyHandler runs while the module is still loaded, because its code lives there; the
    // reset after it unloads the module.
    if (mHandler && mDestroy)
        mDestroy(mHandler);
    mHandler = nullptr;
    mModule.reset();
}

bool TDllGameState::Load(const TString& name, const TString& allowedFolder)
{
    TString path = ResolvePath(name, true);
    if (path.Length() == 0)
        return false;
    // The loader wants an absolute path; the file map keeps ones relative to
    // the executable's folder, which is the current folder.
    if (path.CharAt(0) != '/')
        path = GetFullPath(path);
    mModule = os::TModule::Load(path.CStr(), allowedFolder.CStr());
    if (!mModule)
        return false;
    // An early return here leaves mModule (and possibly mCreate) set, and the destructor releases
    // them. DestroyHandler is only called once a handler exists.
    mCreate = reinterpret_cast<THmCreateHandler>(mModule->GetSymbol("CreateHandler"));
    if (!mCreate)
        return false;
    mDestroy = reinterpret_cast<THmDestroyHandler>(mModule->GetSymbol("DestroyHandler"));
    if (!mDestroy)
        return false;
    mHandler = mCreate();
    return mHandler != nullptr;
}

const THmStateHandlerTable* TDllGameState::Table() const
{
    if (!mHandler)
        return nullptr;
    // The handler's first field is taken as the table pointer.
    return *static_cast<const THmStateHandlerTable* const*>(mHandler);
}

bool TDllGameState::Ask(TQuerySlot slot) const
{
    const THmStateHandlerTable* table = Table();
    // The slot is read through a member pointer, so each Query method only names its field. A null
    // slot or a zero answer both give false.
    return table && table->*slot && (table->*slot)(mHandler) != 0;
}

bool TDllGameState::SetState(const char* name, const char* value)
{
    const THmStateHandlerTable* table = Table();
    return table && table->SetState && table->SetState(mHandler, name, value) != 0;
}

TString TDllGameState::GetState(const char* name, const TString& value)
{
    const THmStateHandlerTable* table = Table();
    if (!table || !table->GetState)
        return value;
    const char* result = table->GetState(mHandler, name, value.CStr());
    // A null result keeps the caller's value rather than giving an empty text.
    return result ? TString(result) : value;
}

bool TDllGameState::QueryRestartMode()
{
    return Ask(&THmStateHandlerTable::QueryRestartMode);
}

bool TDllGameState::QueryJumpToMenu()
{
    return Ask(&THmStateHandlerTable::QueryJumpToMenu);
}

bool TDllGameState::QueryMuteGame()
{
    return Ask(&THmStateHandlerTable::QueryMuteGame);
}

bool TDllGameState::QueryPause()
{
    return Ask(&THmStateHandlerTable::QueryPause);
}
