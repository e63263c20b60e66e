/*
 * Supplies fake movie players for tests. The constructor installs a source that, unless refuseOpen
 * is set, gives each control a shared TRecord and a TFakeMoviePlayer bound to that record and to
 * the owner. Each call is logged by name and fails when that name is in failing; a successful call
 * updates the record or answers from the owner. Records outlive their controls, so tests can read
 * them after a control is destroyed.
 */
#include "core/os/movie/fakemovieplayer.h"

namespace os {
namespace {

class TFakeMoviePlayer : public TMoviePlayer {
public:
    TFakeMoviePlayer(const TFakeMoviePlayers& owner, std::shared_ptr<TFakeMoviePlayers::TRecord> record)
        : mOwner(owner), mRecord(std::move(record))
    {
    }
    // Destruction clears playing and bumps closed, which GetOpenCount reads.
    ~TFakeMoviePlayer() override
    {
        mRecord->playing = false;
        ++mRecord->closed;
    }

    bool GetVersion(int32_t& version) override
    {
        if (!Call("FlashVersion"))
            return false;
        version = mOwner.version;
        return true;
    }
    bool PutMovie(const std::string& path) override
    {
        if (!Call("Movie"))
            return false;
        // The control starts a movie it is given.
        mRecord->movie = path;
        mRecord->playing = true;
        return true;
    }
    bool PutLoop(bool loop) override
    {
        if (!Call("Loop"))
            return false;
        mRecord->loop = loop;
        return true;
    }
    bool Play() override
    {
        if (!Call("Play"))
            return false;
        mRecord->playing = true;
        return true;
    }
    bool Stop() override
    {
        if (!Call("Stop"))
            return false;
        mRecord->playing = false;
        return true;
    }
    bool GetVariable(const std::string& name, std::string& value) override
    {
        if (!Call("GetVariable"))
            return false;
        auto answer = mOwner.answers.find(name);
        // An unknown name answers an empty string, and the call still succeeds.
        value = answer == mOwner.answers.end() ? std::string() : answer->second;
        return true;
    }
    bool SetVariable(const std::string& name, const std::string& value) override
    {
        if (!Call("SetVariable"))
            return false;
        mRecord->variables.emplace_back(name, value);
        return true;
    }
    bool GetPlaying(bool& playing) override
    {
        if (!Call("Playing"))
            return false;
        playing = mRecord->playing;
        return true;
    }
    void BlockRightClicks() override { mRecord->rightClicksBlocked = true; }

private:
    // Logs the call before checking, so a failed call still appears in calls; each caller then
    // returns false at once and leaves the record unchanged.
    bool Call(const char* name)
    {
        mRecord->calls.push_back(name);
        return mOwner.failing.count(name) == 0;
    }

    // These are read at call time, so changing version, answers or failing also affects controls
    // already open; the owner must outlive them.
    const TFakeMoviePlayers& mOwner;
    std::shared_ptr<TFakeMoviePlayers::TRecord> mRecord;
};

} // namespace

TFakeMoviePlayers::TFakeMoviePlayers()
{
    SetMoviePlayerSource([this](const TMovieWindow& window) -> std::unique_ptr<TMoviePlayer> {
        if (refuseOpen)
            return nullptr;
        auto record = std::make_shared<TRecord>();
        record->window = window;
        mRecords.push_back(record);
        return std::make_unique<TFakeMoviePlayer>(*this, record);
    });
}

TFakeMoviePlayers::~TFakeMoviePlayers()
{
    SetMoviePlayerSource(nullptr);
}

int TFakeMoviePlayers::GetOpenCount() const
{
    int open = 0;
    // A record counts as open while closed is still zero.
    for (const auto& record : mRecords)
        open += record->closed == 0 ? 1 : 0;
    return open;
}

void TFakeMoviePlayers::Finish(size_t index)
{
    // Only the playing flag changes; a later Play or PutMovie starts it again.
    mRecords.at(index)->playing = false;
}

} // namespace os
