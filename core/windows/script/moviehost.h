#pragma once
// The movie the window script plays over the game. Linux has no Flash
// player, so the engine holds only this seam: a maker that a movie host
// installs, and the host it makes for one file. Without a maker every
// movie fails to start and the scripts take their path for no movie.

#include "core/platform/tstring.h"

#include <memory>

class TMovieHost {
public:
    // Closes the movie when it still plays.
    virtual ~TMovieHost() = default;
    // Starts playing; false when the movie cannot play.
    virtual bool Start(bool translate, bool allowInput) = 0;
    virtual bool IsPlaying() const = 0;
};

// A host for the movie `file`; null when none can be made.
using TMovieHostMaker = std::unique_ptr<TMovieHost> (*)(const TString& file);

// Installs the maker (null removes it). Main thread, before scripts run.
void SetMovieHostMaker(TMovieHostMaker maker);
TMovieHostMaker GetMovieHostMaker();
