#pragma once
// The sound asset: one per file name, preload choice and group, shared
// through the asset registry under "<name>;<preload>;<group>". Playing it
// makes an instance with its own stream and spooler over the sound's one
// data source. A preloaded sound keeps its data in memory (decoded when
// short); one that is not preloaded streams from its file.
//
// Groups: 1000 effects and ambient loops, 1001 music, 0 interface sounds,
// -1 sounds of asset maps. Main thread; operations take the sound lock.

#include "core/platform/asset.h"
#include "core/platform/tstring.h"

#include <memory>

class TAssetMap;
class TSoundCallBack;
class TSoundData;
class TSoundDataSource;
class TSoundInstance;

class TSound : public TAsset {
public:
    // Use TSound::Get.
    TSound();
    // Stops every instance without telling their callbacks.
    ~TSound() override;

    static TClassId GetClassId() { return reinterpret_cast<TClassId>(&TSound::GetClassId); }
    TString GetClassName() const override { return "TSound"; }
    bool IsKindOf(TClassId id) const override { return id == GetClassId() || TAsset::IsKindOf(id); }

    // The sound of `name`, which may end in "?group=<n>" (that group then
    // stands instead of `group`; any other "?" suffix is dropped). A living
    // sound of the same key is shared. Empty, with a log line, when no data
    // source can be made for the name.
    static std::shared_ptr<TSound> Get(const TString& name, bool preload, int group);
    // "<name>;<preload 0 or 1>;<group>".
    static TString MakeKey(const TString& name, bool preload, int group);

    // A new playing instance (looping until stopped, or once); empty, with a
    // log line, without data or without a sound manager.
    std::shared_ptr<TSoundInstance> Play(bool loop);
    // Stops one instance of this sound; its callback hears of it at once.
    // False for an empty instance.
    bool StopInstance(const std::shared_ptr<TSoundInstance>& instance);
    // Stops every instance; true when there was one.
    bool StopAll();
    // The work of TSoundInstance::SetSound, on the instance's current sound.
    void SetInstanceSound(const std::shared_ptr<TSoundInstance>& instance, TSoundCallBack* callback,
                          const std::shared_ptr<TSound>& next);

    // The name without its "?" suffix, the group, and the source.
    TString GetName() const;
    int GetGroup() const;
    std::shared_ptr<TSoundDataSource> GetSource() const;
    const std::shared_ptr<TSoundData>& GetData() const { return mData; }

private:
    std::shared_ptr<TSoundData> mData;
};

// The asset as a sound; empty when it is none.
inline std::shared_ptr<TSound> ToSound(const std::shared_ptr<TAsset>& asset)
{
    return AssetCast<TSound>(asset);
}
// The map's sound of that name (loaded first when the map loads on demand);
// empty, with "Sound asset not found: %s", when there is none.
std::shared_ptr<TSound> GetSound(TAssetMap& map, const TString& name);

// Registers the asset-table loader for "ogg" and "spx" names (TSound::Get
// preloaded, group -1).
void RegisterSoundAssetLoaders();
