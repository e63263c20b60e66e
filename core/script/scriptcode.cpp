/*
 * Compiled script chunks are shared by file name. LoadScriptCode first asks the registry (a
 * test's, else the platform's) for a living TScriptCode. Only on a miss does it compile the file
 * in a scratch state and dump the chunk into a byte buffer. It then registers the result under the
 * name. RegisterScriptCodeLoader sends the asset map's "lua" files down the same path.
 */
#include "core/script/scriptcode.h"

#include "core/platform/assetmanager.h"
#include "core/platform/assetmap.h"
#include "core/script/enginescriptfile.h"
#include "core/script/protectedcall.h"

#include "auxlib.h"
#include "lua.h"

#include <vector>

namespace {

TAssetManager* gRegistry = nullptr;

// Writer handed to lua_dump: each block it receives is appended to the std::vector<char> passed as
// data, so the whole chunk ends up in one buffer.
int AppendBlock(lua_State*, const void* bytes, size_t size, void* data)
{
    auto* buffer = static_cast<std::vector<char>*>(data);
    const char* from = static_cast<const char*>(bytes);
    buffer->insert(buffer->end(), from, from + size);
    return 1;
}

// Compiles in a scratch state without libraries; the chunk is all that
// leaves it.
std::shared_ptr<TScriptCode> Compile(const TString& fileName, TString* error)
{
    lua_State* L = OpenScriptState();
    if (!L) {
        if (error)
            *error = "not enough memory";
        return nullptr;
    }
    std::shared_ptr<TScriptCode> code;
    if (luaL_loadfile(L, fileName.CStr()) != 0) {
        if (error) {
            const char* message = lua_tostring(L, -1);
            *error = message ? message : "";
        }
    } else {
        std::vector<char> buffer;
        // The chunk must fit the int size TScriptCode takes; a failed dump or a larger chunk
        // leaves code empty and sets the "cannot dump" error.
        if (lua_dump(L, AppendBlock, &buffer) && buffer.size() <= 0x7fffffff)
            code = std::make_shared<TScriptCode>(buffer.data(), int(buffer.size()));
        else if (error)
            *error = TString::Format("cannot dump %s", fileName.CStr());
    }
    // The scratch state is closed on every path; a successful chunk has already been copied into
    // the TScriptCode.
    lua_close(L);
    return code;
}

} // namespace

TScriptCode::TScriptCode(const char* bytes, int size)
    : mChunk(bytes, size < 0 ? 0 : size), mSize(size < 0 ? 0 : size)
{
}

std::shared_ptr<TScriptCode> TScriptCode::FromAsset(TAsset* asset)
{
    if (!asset || !asset->IsKindOf(GetClassId()))
        return nullptr;
    // Locking weak_from_this yields the pointer that already owns the asset, so no second owner is
    // made; it is empty once that owner is gone.
    return std::static_pointer_cast<TScriptCode>(asset->weak_from_this().lock());
}

TAssetManager* GetScriptCodeRegistry()
{
    return gRegistry ? gRegistry : TAssetManager::GetInstance();
}

void SetScriptCodeRegistry(TAssetManager* registry)
{
    gRegistry = registry;
}

std::shared_ptr<TScriptCode> LoadScriptCode(TString fileName, TString* error)
{
    // An empty name answers empty without writing *error or compiling.
    if (fileName.Length() == 0)
        return nullptr;
    TAssetManager* registry = GetScriptCodeRegistry();
    if (registry) {
        std::shared_ptr<TAsset> found = registry->Find(fileName);
        if (std::shared_ptr<TScriptCode> code = TScriptCode::FromAsset(found.get()))
            return code;
    }
    UseEngineFilesForScripts();
    std::shared_ptr<TScriptCode> code = Compile(fileName, error);
    // Whatever Compile answered is registered under the name, an empty pointer included.
    if (registry)
        registry->Register(fileName, code);
    return code;
}

void RegisterScriptCodeLoader()
{
    TAssetLoader loader;
    // The key is the file name alone; the other two arguments are ignored.
    loader.makeKey = [](const TString& name, const TString&, const TString&) { return name; };
    loader.load = [](const TString& name, const TString&) -> std::shared_ptr<TAsset> {
        return LoadScriptCode(name, nullptr);
    };
    RegisterAssetLoader("lua", loader);
}
