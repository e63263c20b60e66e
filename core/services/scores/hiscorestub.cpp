/*
 * Binds the stub module's exported C functions to typed pointers, then passes each request on to
 * them together with the server handle the module made. Load accepts only an absolute folder and
 * adds a trailing slash if it lacks one. It then loads the module and resolves every required
 * entry point, and only after that keeps the module and calls the create entry. The destructor
 * frees that server before the module is unloaded, so no kept pointer outlives the code it points
 * into. The forwarding methods hand TStrings over as C strings and turn a null name, password or
 * reply text into "".
 */
#include "core/services/scores/hiscorestub.h"

#include "core/os/system/diskpaths.h"
#include "core/platform/log.h"

namespace {

// The cast cannot check the export's real signature, so T must match what the module actually
// exports.
template <typename T> bool Find(const os::TModule& module, const char* name, T& out)
{
    out = reinterpret_cast<T>(module.GetSymbol(name));
    return out != nullptr;
}

// The pointers borrow each TString's buffer, so they stay valid only while `texts` lives
// unchanged; SetServerInfo uses them within the one call.
std::vector<const char*> Pointers(const std::vector<TString>& texts)
{
    std::vector<const char*> out;
    for (const TString& text : texts)
        out.push_back(text.CStr());
    return out;
}

} // namespace

std::unique_ptr<THiscoreStub> THiscoreStub::Load(const TString& folder)
{
    // An empty folder is refused here too, which keeps base.back() below from reading an empty
    // string.
    if (folder.Length() == 0 || folder.CharAt(0) != '/')
        return nullptr;
    std::string base = folder.CStr();
    if (base.back() != '/')
        base += '/';
    const std::string path = base + kHiscoreStubFileName;
    // A missing file returns null without logging anything, since having no stub is the normal
    // case.
    if (!os::CanRead(path))
        return nullptr;
    auto module = os::TModule::Load(path, base);
    if (!module)
        return nullptr;
    std::unique_ptr<THiscoreStub> stub(new THiscoreStub);
    // The && chain stops at the first missing symbol, leaving the later pointers null; such a stub
    // is discarded below.
    const bool complete =
        Find(*module, "HiscoreServer_CreateLocalServer", stub->mCreate) &&
        Find(*module, "HiscoreServer_SetServerInfo", stub->mSetServerInfo) &&
        Find(*module, "HiscoreServer_RequestCategoryInformation", stub->mRequestCategories) &&
        Find(*module, "HiscoreServer_RequestScores", stub->mRequestScores) &&
        Find(*module, "HiscoreServer_SubmitScore", stub->mSubmitScore) &&
        Find(*module, "HiscoreServer_SubmitMedals", stub->mSubmitMedals) &&
        Find(*module, "HiscoreServer_GetStatus", stub->mGetStatus) &&
        Find(*module, "HiscoreServer_GetContents", stub->mGetContents) &&
        Find(*module, "HiscoreServer_FreeLocalServer", stub->mFree);
    if (!complete) {
        LogMessage("TQzHiscores::LoadServerStub: %s lacks an entry point, not used", path.c_str());
        return nullptr;
    }
    // Optional: a null result only makes LoadServerDefFile answer false.
    Find(*module, "HiscoreServer_LoadServerDefFile", stub->mLoadServerDefFile);
    // On the early returns above, the local module pointer unloads the module, and the half-filled
    // stub's destructor finds no server to free.
    stub->mModule = std::move(module);
    // Whatever the create entry returns is kept as the handle, and every forwarding call passes it
    // on as it is.
    stub->mServer = stub->mCreate();
    return stub;
}

THiscoreStub::~THiscoreStub()
{
    // The server is freed while the module's code is still loaded; resetting mModule afterwards
    // unloads it.
    if (mServer && mFree)
        mFree(mServer);
    mServer = nullptr;
    mModule.reset();
}

void THiscoreStub::SetServerInfo(const TString& game, const TString& key, const std::vector<TString>& modes,
                                 const std::vector<TString>& medals)
{
    std::vector<const char*> modeTexts = Pointers(modes);
    std::vector<const char*> medalTexts = Pointers(medals);
    // An empty vector is passed as a null pointer with count 0, never as data() of an empty
    // vector.
    mSetServerInfo(mServer, game.CStr(), key.CStr(), modeTexts.empty() ? nullptr : modeTexts.data(),
                   int(modeTexts.size()), medalTexts.empty() ? nullptr : medalTexts.data(),
                   int(medalTexts.size()));
}

bool THiscoreStub::LoadServerDefFile()
{
    if (!mLoadServerDefFile)
        return false;
    mLoadServerDefFile(mServer);
    return true;
}

void THiscoreStub::RequestCategoryInformation(const TString& game)
{
    mRequestCategories(mServer, game.CStr());
}

void THiscoreStub::RequestScores(const TString& game, const TString& mode, const char* table,
                                 const char* account)
{
    mRequestScores(mServer, game.CStr(), mode.CStr(), table, account);
}

void THiscoreStub::SubmitScore(const TString& game, const TString& mode, const char* name,
                               const char* password, const TString& guid, const TString& version,
                               const TString& gameData, int score, const TString& key, const TString& content)
{
    // Null name and password become "", so the module always receives a readable string.
    mSubmitScore(mServer, game.CStr(), mode.CStr(), name ? name : "", password ? password : "", guid.CStr(),
                 version.CStr(), gameData.CStr(), score, key.CStr(), content.CStr());
}

void THiscoreStub::SubmitMedals(const TString& game, const TString& mode, const char* name,
                                const char* password, const TString& medalList, const TString& key)
{
    mSubmitMedals(mServer, game.CStr(), mode.CStr(), name ? name : "", password ? password : "",
                  medalList.CStr(), key.CStr());
}

int THiscoreStub::GetStatus()
{
    return mGetStatus(mServer);
}

const char* THiscoreStub::GetContents()
{
    // The text stays owned by the module; callers get "" instead of null.
    const char* text = mGetContents(mServer);
    return text ? text : "";
}
