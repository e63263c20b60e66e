/*
 * Holds the process-wide player source: a player is available exactly when a source is installed,
 * and OpenMoviePlayer returns null without one.
 */
#include "core/os/movie/movieplayer.h"

#include "core/os/system/oslog.h"

namespace os {
namespace {

TMoviePlayerSource gSource;
// Never reset, so the notice is logged at most once per process.
bool gUnavailableReported = false;

} // namespace

bool IsMoviePlayerAvailable()
{
    if (gSource)
        return true;
    // Said once: every cut scene asks again.
    if (!gUnavailableReported) {
        gUnavailableReported = true;
        ReportFailure("Movies: no Flash player exists on this system; movies are skipped");
    }
    return false;
}

std::unique_ptr<TMoviePlayer> OpenMoviePlayer(const TMovieWindow& window)
{
    return gSource ? gSource(window) : nullptr;
}

void SetMoviePlayerSource(TMoviePlayerSource source)
{
    gSource = std::move(source);
}

} // namespace os
