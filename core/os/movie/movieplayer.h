#pragma once
// A movie control over the main window: the operating-system layer's
// stand-in for the Flash player that a Windows build embeds through ActiveX.
// The control is driven by the calls, properties and variables the Flash
// control answers ("Movie", "Loop", "Playing", "Play", "Stop",
// "GetVariable", "SetVariable", "FlashVersion").
//
// There is no Flash player for Linux, so the production source has no
// player: IsMoviePlayerAvailable answers false and OpenMoviePlayer makes
// none, and the engine takes its path for a movie that cannot play. Tests
// install a source of fake players (TFakeMoviePlayers). Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace os {

// Where the control goes: over the main window's client area.
struct TMovieWindow {
    int width = 0;
    int height = 0;
    // A blocker covers the game's window under the control, so nothing of
    // the game answers the pointer while a non-interactive movie plays.
    bool blockGame = false;
};

// One control with its windows; destroying it destroys the windows and
// releases the control.
class TMoviePlayer {
public:
    virtual ~TMoviePlayer() = default;

    // "FlashVersion": the major version is in bits 16 to 23. False when the
    // call fails.
    virtual bool GetVersion(int32_t& version) = 0;
    // The properties "Movie" (a file path) and "Loop"; false when the put
    // fails.
    virtual bool PutMovie(const std::string& path) = 0;
    virtual bool PutLoop(bool loop) = 0;
    virtual bool Play() = 0;
    virtual bool Stop() = 0;
    // Texts are UTF-8.
    virtual bool GetVariable(const std::string& name, std::string& value) = 0;
    virtual bool SetVariable(const std::string& name, const std::string& value) = 0;
    // The property "Playing"; false when the get fails.
    virtual bool GetPlaying(bool& playing) = 0;
    // Right clicks on the control reach neither the control nor the game.
    virtual void BlockRightClicks() = 0;
};

// Whether a movie player can be had at all; loaded once on first use.
bool IsMoviePlayerAvailable();
// A control over the main window; null when none can be made.
std::unique_ptr<TMoviePlayer> OpenMoviePlayer(const TMovieWindow& window);

// Test hook: the source of players. An empty function restores the
// production source (no player).
using TMoviePlayerSource = std::function<std::unique_ptr<TMoviePlayer>(const TMovieWindow& window)>;
void SetMoviePlayerSource(TMoviePlayerSource source);

} // namespace os
