/*
 * Looks up or makes shared sound assets keyed by name, preload choice and group, and plays them as
 * instances that each own a stream fed by a spooler over the sound's one data source. The shared
 * TSoundData holds the set of live instances, which keeps them alive while they play. Stopping,
 * chaining a queued sound and attaching a completion callback all work on that set under the sound
 * lock. The asset loader hooks send "ogg" and "spx" names to Get.
 */
#include "core/sound/sound.h"

#include "core/platform/assetmanager.h"
#include "core/platform/assetmap.h"
#include "core/platform/log.h"
#include "core/sound/soundcallback.h"
#include "core/sound/sounddata.h"
#include "core/sound/soundinstance.h"
#include "core/sound/soundlock.h"
#include "core/sound/soundmanager.h"
#include "core/sound/soundstream.h"
#include "core/sound/sources/sounddatasource.h"
#include "core/sound/streamspooler.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace {

// The decimal number at the start of `text`, saturated to int.
int ParseGroup(const char* text)
{
    // No leading digits give 0 and values past int range are clamped, so "group=99999999999" gives
    // INT_MAX and "group=x" gives 0.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text)
        return 0;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return int(value);
}

} // namespace

TSound::TSound() : mData(std::make_shared<TSoundData>(this))
{
}

TSound::~TSound()
{
    // Callbacks are detached before the stops so that no OnComplete runs for a sound being
    // destroyed, and the owner pointer is cleared so that Notify no longer reaches it.
    TSoundLockGuard lock;
    for (const std::shared_ptr<TSoundInstance>& instance : mData->Instances())
        instance->SetCallBack(nullptr);
    mData->ClearOwner();
    StopAll();
    mData.reset();
}

TString TSound::MakeKey(const TString& name, bool preload, int group)
{
    return TString::Format("%s;%d;%d", name.CStr(), preload ? 1 : 0, group);
}

std::shared_ptr<TSound> TSound::Get(const TString& nameIn, bool preload, int group)
{
    if (nameIn.Length() == 0)
        return nullptr;
    TString name = nameIn;
    // Only the text before the first "?" names the file: "music/theme.ogg?group=1001" is looked up
    // as "music/theme.ogg" in group 1001, the 6 skipping the length of "group=".
    const int question = name.FindChar('?');
    if (question >= 0) {
        const int at = name.Find("group=", 0, unsigned(question));
        if (at >= 0)
            group = ParseGroup(name.CStr() + at + 6);
        name = name.Mid(0, question);
    }

    // "boom.ogg" preloaded in group 1000 becomes the key "boom.ogg;1;1000".
    const TString key = MakeKey(name, preload, group);
    TAssetManager* registry = TAssetManager::GetInstance();
    if (registry) {
        if (std::shared_ptr<TSound> living = AssetCast<TSound>(registry->Find(key)))
            return living;
    }
    auto sound = std::make_shared<TSound>();
    if (registry)
        registry->Register(key, sound);
    sound->mData->SetName(name);
    sound->mData->SetGroup(group);
    std::shared_ptr<TSoundDataSource> source = CreateSoundDataSource(name, !preload);
    if (!source) {
        LogMessage("TSound::Get: No valid sound file found: %s", LoggedText(name).CStr());
        return nullptr;
    }
    sound->mData->SetSource(std::move(source));
    return sound;
}

std::shared_ptr<TSoundInstance> TSound::Play(bool loop)
{
    TSoundLockGuard lock;
    if (!mData || !mData->GetSource()) {
        LogMessage("Play of uninitialized sound");
        return nullptr;
    }
    TSoundManager* manager = GetSoundManager();
    if (!manager) {
        LogMessage("No Sound Manager");
        return nullptr;
    }
    const std::shared_ptr<TSoundDataSource>& source = mData->GetSource();
    std::shared_ptr<TSoundStream> stream =
        TSoundStream::Make(manager, std::make_unique<TStreamSpooler>(source), loop, mData->GetGroup(), mData);
    // The instance holds the stream by raw pointer and its sound by shared pointer; its place in
    // the data's set keeps it alive until Notify or StopInstance removes it.
    auto instance =
        std::make_shared<TSoundInstance>(stream.get(), std::static_pointer_cast<TSound>(shared_from_this()));
    mData->Instances().insert(instance);
    stream->Create(source->GetRate(), source->GetChannels(), 16, TSoundStream::kBufferSeconds);
    // Short sounds play through the buffer once; anything longer, and every
    // loop, goes round the ring while the thread refills it.
    const bool once = !loop && source->GetDuration() < stream->GetBufferSeconds();
    stream->Play(once);
    stream->SetInstance(instance);
    return instance;
}

bool TSound::StopInstance(const std::shared_ptr<TSoundInstance>& instance)
{
    TSoundLockGuard lock;
    if (!instance)
        return false;
    // Erased first so that the instance leaves the set even when its stream has already moved on.
    if (mData)
        mData->Instances().erase(instance);
    TSoundStream* stream = instance->GetStream();
    // The stream is stopped only while it still plays this sound's data; once it has moved on to a
    // queued sound it belongs to that sound.
    if (stream && mData && stream->GetCurrentData().lock() == mData)
        stream->Stop(false);
    return true;
}

bool TSound::StopAll()
{
    TSoundLockGuard lock;
    if (!mData)
        return false;
    // Copied because StopInstance erases from the set being walked.
    const std::vector<std::shared_ptr<TSoundInstance>> instances(mData->Instances().begin(),
                                                                 mData->Instances().end());
    bool stopped = false;
    for (const std::shared_ptr<TSoundInstance>& instance : instances)
        stopped = StopInstance(instance) || stopped;
    return stopped;
}

void TSound::SetInstanceSound(const std::shared_ptr<TSoundInstance>& instance, TSoundCallBack* callback,
                              const std::shared_ptr<TSound>& next)
{
    TSoundLockGuard lock;
    if (!instance || !mData)
        return;
    if (next) {
        // A queued sound without data or source changes nothing, and neither does a stream that
        // refuses the spooler, so the instance's callback and next sound stay as they were.
        if (!next->mData || !next->mData->GetSource())
            return;
        auto spooler = std::make_unique<TStreamSpooler>(next->mData->GetSource());
        TSoundStream* stream = instance->GetStream();
        if (!stream || !stream->QueueSpooler(next->mData, spooler))
            return;
        instance->SetNext(next);
        if (callback)
            callback->Watch(instance);
        instance->SetCallBack(callback);
        return;
    }
    if (!callback) {
        instance->SetCallBack(nullptr);
        instance->SetNext(std::weak_ptr<TSound>());
        return;
    }
    auto self = std::static_pointer_cast<TSound>(shared_from_this());
    std::shared_ptr<TSoundInstance> target = instance;
    TSoundStream* finished = nullptr;
    if (!instance->GetStream()) {
        // The instance has ended already: a stand-in that never plays carries
        // the registration, and its end reaches the callback at the next
        // service pass.
        TSoundManager* manager = GetSoundManager();
        if (manager) {
            std::shared_ptr<TSoundStream> stream =
                TSoundStream::Make(manager, std::make_unique<TStreamSpooler>(mData->GetSource()), false,
                                   mData->GetGroup(), mData);
            target = std::make_shared<TSoundInstance>(stream.get(), self);
            stream->SetInstance(target);
            mData->Instances().insert(target);
            finished = stream.get();
        }
    }
    target->SetCurrentSound(self);
    target->SetCallBack(callback);
    target->SetNext(std::weak_ptr<TSound>());
    callback->Watch(target);
    if (finished)
        finished->Stop(true);
}

TString TSound::GetName() const
{
    return mData ? mData->GetName() : TString();
}

int TSound::GetGroup() const
{
    return mData ? mData->GetGroup() : 0;
}

std::shared_ptr<TSoundDataSource> TSound::GetSource() const
{
    return mData ? mData->GetSource() : nullptr;
}

std::shared_ptr<TSound> GetSound(TAssetMap& map, const TString& name)
{
    return ToSound(map.GetTyped(name, TSound::GetClassId(), "Sound asset not found: %s"));
}

void RegisterSoundAssetLoaders()
{
    TAssetLoader loader;
    // The key ignores the first argument and is built from the requested name and its options
    // alone.
    loader.makeKey = [](const TString&, const TString& requested, const TString& options) {
        return MakeAssetKey(requested, options);
    };
    loader.load = [](const TString& name, const TString&) -> std::shared_ptr<TAsset> {
        return TSound::Get(name, true, -1);
    };
    for (const char* extension : {"ogg", "spx"})
        RegisterAssetLoader(extension, loader);
}
