#pragma once
// A compiled script file, shared by file name through the asset registry.
// The registry holds it weakly, so a file is compiled again once nobody
// holds its chunk (asset maps keep the chunks of their "lua" assets).

#include "core/platform/asset.h"
#include "core/platform/tstring.h"

#include <memory>

class TAssetManager;

class TScriptCode : public TAsset {
public:
    // Keeps a copy of `size` bytes (a negative size counts as 0).
    TScriptCode(const char* bytes, int size);

    static TClassId GetClassId() { return reinterpret_cast<TClassId>(&TScriptCode::GetClassId); }
    TString GetClassName() const override { return "TScriptCode"; }
    bool IsKindOf(TClassId id) const override { return id == GetClassId() || TAsset::IsKindOf(id); }

    // The chunk's bytes; they may hold zeros, so GetSize gives the length.
    TString GetCode() const { return mChunk; }
    int GetSize() const { return mSize; }

    // The same object when `asset` is a living TScriptCode, else empty.
    static std::shared_ptr<TScriptCode> FromAsset(TAsset* asset);

private:
    TString mChunk;
    int mSize;
};

// The compiled chunk of a script file (source text or precompiled): from the
// registry while someone holds it, else compiled and registered under the
// name. Empty on failure, with the reason in *error when given.
std::shared_ptr<TScriptCode> LoadScriptCode(TString fileName, TString* error);

// The registry script code is shared through: the platform's, unless a test
// installed its own (null goes back to the platform's; not owned).
TAssetManager* GetScriptCodeRegistry();
void SetScriptCodeRegistry(TAssetManager* registry);

// Installs the asset-map loader for "lua" files.
void RegisterScriptCodeLoader();
