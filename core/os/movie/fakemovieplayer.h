#pragma once
// A stand-in for the movie player in tests: while one exists, the movie
// player is available and every control opened is a fake recorded here.
// A fake plays from the moment it is given a movie (or told to play) until
// it is stopped or the test finishes it; each call can be made to fail.
// Main thread only.

#include "core/os/movie/movieplayer.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace os {

class TFakeMoviePlayers {
public:
    // What one control saw and does.
    struct TRecord {
        TMovieWindow window;
        std::string movie;
        bool loop = false;
        bool playing = false;
        bool rightClicksBlocked = false;
        // Set once the control and its windows are gone; counts how often.
        int closed = 0;
        // Every call by name, in order ("Play", "SetVariable", ...).
        std::vector<std::string> calls;
        std::vector<std::pair<std::string, std::string>> variables;
    };

    // Installs itself as the player source; the destructor removes it.
    TFakeMoviePlayers();
    ~TFakeMoviePlayers();
    TFakeMoviePlayers(const TFakeMoviePlayers&) = delete;
    TFakeMoviePlayers& operator=(const TFakeMoviePlayers&) = delete;

    // What the next controls answer: "FlashVersion" (major version 9 by
    // default), the values of "GetVariable", and the calls that fail (by
    // name, "Movie" and "Loop" for the puts, "Playing" for the get).
    int32_t version = 9 << 16;
    std::map<std::string, std::string> answers;
    std::set<std::string> failing;
    // When set, no control can be opened at all.
    bool refuseOpen = false;

    size_t GetCount() const { return mRecords.size(); }
    // Controls opened and not yet destroyed.
    int GetOpenCount() const;
    const TRecord& Get(size_t index) const { return *mRecords.at(index); }
    const TRecord& Last() const { return *mRecords.back(); }
    // The movie reaches its end: "Playing" answers false from now on.
    void Finish(size_t index);

private:
    std::vector<std::shared_ptr<TRecord>> mRecords;
};

} // namespace os
