#pragma once
// A Flash movie over the game's main window: the window script's movie host
// ("StartMovie", "IsMoviePlaying", "StopMovie", the cut scenes of
// "DisplaySplash"). The control comes from the OS layer's movie player;
// where there is none (every Linux system), Start fails and the scripts take
// their path for no movie.
//
// While a movie plays the window manager draws nothing; an interactive
// movie takes the mouse buttons from the game. Main thread only.

#include "core/platform/tstring.h"
#include "core/windows/script/moviehost.h"

#include <memory>

namespace os {
class TMoviePlayer;
}

class TFlashHost : public TMovieHost {
public:
    // Major version a movie with translated texts needs, and any other.
    static constexpr int kTextsVersion = 6;
    static constexpr int kPlainVersion = 4;

    explicit TFlashHost(const TString& movie);
    // Closes the movie.
    ~TFlashHost() override;
    TFlashHost(const TFlashHost&) = delete;
    TFlashHost& operator=(const TFlashHost&) = delete;

    // The window script's start: no loop.
    bool Start(bool translate, bool allowInput) override;
    // Shows the movie: `setTexts` hands it the string table's texts (its
    // "textvarnames" and every "FLASH_" label) before it plays;
    // `interactive` lets it take the mouse (no blocker over the game, right
    // clicks swallowed). False, with nothing left behind, when movies are
    // off ("dxbroken"), there is no player, the player is older than the
    // movie needs, or the movie file is missing.
    bool Start(bool loop, bool setTexts, bool interactive);
    // Whether the control still plays; false once it stopped or failed.
    bool IsPlaying() const override;
    // The control's major version; 0 without a control or when it fails.
    int GetFlashVersion() const;
    // Removes the movie and gives the game its drawing, input and pointer
    // back. Only the first call after a successful Start does anything.
    void Close();

    // The window script's maker.
    static std::unique_ptr<TMovieHost> Make(const TString& movie);

private:
    bool PlayMovie(bool loop, bool setTexts);
    bool PassTexts();

    TString mMovie;
    std::unique_ptr<os::TMoviePlayer> mPlayer;
    // Whether the game's pointer was shown before the movie.
    bool mSavedCursorShown = true;
    bool mInputTaken = false;
    // The main window's client size at the start.
    int mWidth = 0;
    int mHeight = 0;
};

// Installs TFlashHost as the window script's movie host.
void InstallFlashMovies();
