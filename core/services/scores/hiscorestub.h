#pragma once
// The optional score-server stub: a native module "qzservlet_stub.dll" that
// stands in for the score server. It is loaded only by absolute path from a
// folder of the installation (the assets folder), never by bare name, and
// is used only when it exports all of its entry points (the server
// definition file loader is optional).

#include "core/os/system/module.h"
#include "core/platform/tstring.h"

#include <memory>
#include <vector>

constexpr const char* kHiscoreStubFileName = "qzservlet_stub.dll";

class THiscoreStub {
public:
    // Null when the folder has no usable stub (absent is the normal case and
    // stays silent). Makes the stub's server at once.
    static std::unique_ptr<THiscoreStub> Load(const TString& folder);
    // Frees the stub's server (when it made one), then unloads the module.
    ~THiscoreStub();
    THiscoreStub(const THiscoreStub&) = delete;
    THiscoreStub& operator=(const THiscoreStub&) = delete;

    // Null texts in the vectors are not allowed; empty vectors pass null.
    void SetServerInfo(const TString& game, const TString& key, const std::vector<TString>& modes,
                       const std::vector<TString>& medals);
    // False when the module does not export it.
    bool LoadServerDefFile();
    void RequestCategoryInformation(const TString& game);
    // `table` and `account` may be null.
    void RequestScores(const TString& game, const TString& mode, const char* table, const char* account);
    void SubmitScore(const TString& game, const TString& mode, const char* name, const char* password,
                     const TString& guid, const TString& version, const TString& gameData, int score,
                     const TString& key, const TString& content);
    void SubmitMedals(const TString& game, const TString& mode, const char* name, const char* password,
                      const TString& medalList, const TString& key);
    // 0 running, 1 reply ready, anything else failed.
    int GetStatus();
    // The reply text, owned by the module; never null.
    const char* GetContents();

private:
    using TCreate = void* (*)();
    using TSetServerInfo = void (*)(void*, const char*, const char*, const char**, int, const char**, int);
    using TServerOnly = void (*)(void*);
    using TRequestCategories = void (*)(void*, const char*);
    using TRequestScores = void (*)(void*, const char*, const char*, const char*, const char*);
    using TSubmitScore = void (*)(void*, const char*, const char*, const char*, const char*, const char*,
                                  const char*, const char*, int, const char*, const char*);
    using TSubmitMedals = void (*)(void*, const char*, const char*, const char*, const char*, const char*,
                                   const char*);
    using TGetStatus = int (*)(void*);
    using TGetContents = const char* (*)(void*);

    THiscoreStub() = default;

    std::unique_ptr<os::TModule> mModule;
    void* mServer = nullptr;
    TCreate mCreate = nullptr;
    TSetServerInfo mSetServerInfo = nullptr;
    TServerOnly mLoadServerDefFile = nullptr;
    TRequestCategories mRequestCategories = nullptr;
    TRequestScores mRequestScores = nullptr;
    TSubmitScore mSubmitScore = nullptr;
    TSubmitMedals mSubmitMedals = nullptr;
    TGetStatus mGetStatus = nullptr;
    TGetContents mGetContents = nullptr;
    TServerOnly mFree = nullptr;
};
