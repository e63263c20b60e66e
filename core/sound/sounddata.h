#pragma once
// What a sound shares with its playing instances: its data source, group and
// name, and the set of instances that play it. As the streams' notify
// target it learns when an instance has finished and tells the instance's
// callback. Held by its sound; streams only point at it weakly.
//
// Main thread, under the sound lock.

#include "core/platform/tstring.h"
#include "core/sound/streamnotify.h"

#include <memory>
#include <set>

class TSound;
class TSoundDataSource;
class TSoundInstance;

class TSoundData : public TStreamNotify, public std::enable_shared_from_this<TSoundData> {
public:
    explicit TSoundData(TSound* owner) : mOwner(owner) {}

    // A stream of this data ended (or moved on to its queued sound): the
    // instance's callback is told, unless the sound manager is shutting
    // down, and the instance leaves the set unless it goes on with a queued
    // sound.
    void Notify(TSoundStream& stream) override;

    std::set<std::shared_ptr<TSoundInstance>>& Instances() { return mInstances; }
    const std::shared_ptr<TSoundDataSource>& GetSource() const { return mSource; }
    void SetSource(std::shared_ptr<TSoundDataSource> source) { mSource = std::move(source); }
    int GetGroup() const { return mGroup; }
    void SetGroup(int group) { mGroup = group; }
    const TString& GetName() const { return mName; }
    void SetName(const TString& name) { mName = name; }
    void ClearOwner() { mOwner = nullptr; }

private:
    std::set<std::shared_ptr<TSoundInstance>> mInstances;
    std::shared_ptr<TSoundDataSource> mSource;
    int mGroup = 0;
    TString mName;
    TSound* mOwner;
};
