/*
 * TFlashHost plays a movie through the OS movie player in a window laid over the game. Start
 * checks "dxbroken" and whether a player exists, hides the game pointer and opens a player sized
 * to the main window's client area. It then checks the player's version and loads the movie,
 * passing localised texts to it before play when asked. On success it suspends the window manager,
 * and an interactive movie also blocks game input. IsPlaying is polled during playback and
 * enlarges a shrunken full-screen window. Close, which the destructor also runs, undoes Start: it
 * frees the player, resumes and repaints the game, restores focus and input, and shows the pointer
 * again as it was.
 */
#include "core/services/movie/flashhost.h"

#include "core/graphics/display/drawstate.h"
#include "core/graphics/display/renderer.h"
#include "core/os/movie/movieplayer.h"
#include "core/os/window/mainwindow.h"
#include "core/os/window/messagequeue.h"
#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/platform/platformimpl.h"
#include "core/platform/settings.h"
#include "core/platform/stringtable.h"
#include "core/windows/screen.h"
#include "core/windows/windowmanager.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr char kFlashPrefix[] = "FLASH_";
// The prefix's length without its terminating zero, used to strip it from labels.
constexpr int kFlashPrefixLength = sizeof kFlashPrefix - 1;

// "dxbroken" switches movies off, and may be set while one starts.
bool MoviesBroken()
{
    // Any setting other than 0 counts as broken; the setting is read anew on each call, so Start
    // can notice a change partway through.
    return GetConfig("dxbroken", "0").ToInt() != 0;
}

TPlatformImpl* GetImpl()
{
    TPlatform* platform = TPlatform::GetInstance();
    return platform ? platform->GetImpl() : nullptr;
}

void ShowGamePointer(bool shown)
{
    if (TPlatform* platform = TPlatform::GetInstance())
        platform->ShowSystemCursor(shown);
}

void ResetMouseState()
{
    if (TRenderer* renderer = GetRenderer())
        renderer->ResetMouseState();
}

// The movie's last picture goes at once rather than at the next frame; the
// pointer forgets the picture it was drawn over, before and after the fill.
void ClearScreen(TWindowManager* manager)
{
    ResetMouseState();
    TWindow* root = manager ? manager->GetRoot() : nullptr;
    TDrawState* state = TDrawState::Peek();
    // The fill happens only when there is a root, a draw state and BeginDraw succeeds; the
    // invalidate happens regardless.
    if (root && state && state->BeginDraw(false)) {
        TScreen* screen = WindowCast<TScreen>(root);
        // A root that is not a TScreen is filled with TColor(0, 0, 0, 0).
        state->FillRect(root->GetRect(), screen ? screen->GetBackgroundColor() : TColor(0, 0, 0, 0), nullptr);
        state->EndDraw(true);
    }
    ResetMouseState();
    if (manager)
        manager->Invalidate();
}

// The texts of the string table, or the label itself without one.
TString Localised(const TString& label)
{
    TPlatform* platform = TPlatform::GetInstance();
    TStringTable* table = platform ? platform->GetStringTable() : nullptr;
    return table ? table->GetStringWithArgs(label) : label;
}

bool FileExists(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

} // namespace

TFlashHost::TFlashHost(const TString& movie) : mMovie(movie)
{
    // A first guess only: Start takes the value again just before it hides the pointer.
    if (TPlatformImpl* impl = GetImpl())
        mSavedCursorShown = impl->IsCursorShown();
}

TFlashHost::~TFlashHost()
{
    Close();
}

std::unique_ptr<TMovieHost> TFlashHost::Make(const TString& movie)
{
    return std::make_unique<TFlashHost>(movie);
}

bool TFlashHost::Start(bool translate, bool allowInput)
{
    // This form always plays the movie once (loop false).
    return Start(false, translate, allowInput);
}

bool TFlashHost::Start(bool loop, bool setTexts, bool interactive)
{
    // A second Start while a player exists fails and changes nothing.
    if (mPlayer) {
        LogMessage("TFlashHost::Start: '%s' is already playing", LoggedText(mMovie).CStr());
        return false;
    }
    TPlatformImpl* impl = GetImpl();
    os::TMainWindow* window = impl ? impl->GetMainWindow() : nullptr;
    // Capture is released before the broken check, so it is released even when Start then fails.
    if (interactive && impl && impl->GetMessageQueue())
        impl->GetMessageQueue()->ReleaseCapture();
    if (MoviesBroken())
        return false;

    // The visibility is saved before the pointer is hidden, so every failed path and Close can
    // restore it exactly.
    mSavedCursorShown = impl ? impl->IsCursorShown() : true;
    ShowGamePointer(false);
    // The system arrow over the window; it stays after the movie.
    if (interactive && window)
        window->SetCursor(nullptr);
    // The OS layer says once that there is no player; each cut scene asks again.
    if (!os::IsMoviePlayerAvailable()) {
        ShowGamePointer(mSavedCursorShown);
        return false;
    }
    if (MoviesBroken()) {
        ShowGamePointer(mSavedCursorShown);
        return false;
    }

    if (window)
        window->GetClientSize(mWidth, mHeight);
    // The required version is the larger of the built-in one and "flashmajorversion"; the default
    // of 0 never raises it.
    int required = setTexts ? kTextsVersion : kPlainVersion;
    required = std::max(required, GetConfig("flashmajorversion", "0").ToInt());

    os::TMovieWindow place;
    place.width = mWidth;
    place.height = mHeight;
    place.blockGame = !interactive;
    mPlayer = os::OpenMoviePlayer(place);
    bool started = false;
    if (mPlayer) {
        // The movie is loaded only when the player's version meets the requirement.
        started = GetFlashVersion() >= required && PlayMovie(loop, setTexts);
        // Destroying the control takes its windows and interfaces with it.
        if (!started)
            mPlayer.reset();
    }

    if (started) {
        TWindowManager* manager = GetWindowManager();
        if (manager)
            manager->SetSuspended(true);
        if (interactive) {
            mInputTaken = true;
            if (manager)
                manager->SetInputBlocked(true);
            mPlayer->BlockRightClicks();
        }
        if (TRenderer* renderer = GetRenderer())
            renderer->FlipToGdiSurface();
    } else {
        ShowGamePointer(mSavedCursorShown);
    }

    // If "dxbroken" was set while the movie started, Close undoes everything, even for a movie
    // that did start, and Start answers false.
    if (MoviesBroken()) {
        Close();
        return false;
    }
    return started;
}

bool TFlashHost::PlayMovie(bool loop, bool setTexts)
{
    const std::string name = mMovie.CStr();
    std::error_code error;
    // The movie is looked up first under "assets/" relative to the current directory, then by the
    // name as given: "m" tries "<cwd>/assets/m", then "<cwd>/m".
    std::filesystem::path path = std::filesystem::absolute("assets/" + name, error);
    if (error || !FileExists(path)) {
        path = std::filesystem::absolute(name, error);
        if (error || !FileExists(path)) {
            LogMessage("TFlashHost::PlayMovie: '%s' not found", LoggedText(mMovie).CStr());
            return false;
        }
    }
    if (!mPlayer->PutMovie(path.string()) || !mPlayer->PutLoop(loop))
        return false;
    // Without texts the control plays the movie by itself.
    if (!setTexts)
        return true;
    return PassTexts();
}

bool TFlashHost::PassTexts()
{
    // The movie is held stopped while its variables are set; Play at the end starts it.
    if (!mPlayer->Stop())
        return false;
    // The movie names the variables it wants, each ended by ";".
    std::string names;
    if (mPlayer->GetVariable("textvarnames", names)) {
        size_t start = 0;
        // Only names followed by ';' are set: "title;body" sets title and skips body.
        for (size_t end = names.find(';'); end != std::string::npos; end = names.find(';', start)) {
            const std::string name = names.substr(start, end - start);
            mPlayer->SetVariable(name, Localised(name.c_str()).CStr());
            start = end + 1;
        }
    }
    TPlatform* platform = TPlatform::GetInstance();
    if (TStringTable* table = platform ? platform->GetStringTable() : nullptr) {
        std::vector<TString> labels;
        table->CollectFlashStrings(labels);
        for (const TString& label : labels) {
            // Only labels starting with "FLASH_" are passed, and each sets the variable named by
            // the rest: "FLASH_Title" sets "Title" to the text of the label "FLASH_Title".
            if (std::strncmp(label.CStr(), kFlashPrefix, kFlashPrefixLength) == 0)
                mPlayer->SetVariable(label.CStr() + kFlashPrefixLength, Localised(label).CStr());
        }
    }
    return mPlayer->Play();
}

int TFlashHost::GetFlashVersion() const
{
    int32_t version = 0;
    if (!mPlayer || !mPlayer->GetVersion(version))
        return 0;
    // The version's bits 16 to 23: 0x00090000 gives 9. Without a player, or when the query fails,
    // the answer is 0.
    return (version >> 16) & 0xFF;
}

bool TFlashHost::IsPlaying() const
{
    bool playing = false;
    // A failed query reads as not playing, and the window is then left alone.
    if (!mPlayer || !mPlayer->GetPlaying(playing))
        return false;
    // A full-screen switch may have shrunk the window under the movie; it
    // is only ever enlarged back to the movie's size.
    TPlatform* platform = TPlatform::GetInstance();
    TPlatformImpl* impl = GetImpl();
    os::TMainWindow* window = impl ? impl->GetMainWindow() : nullptr;
    // The window is resized only when a size was recorded, the game is full screen, and the window
    // is neither minimized nor inactive.
    if (mWidth > 0 && mHeight > 0 && window && platform->IsFullScreen() && !impl->IsMinimized() &&
        impl->IsActive()) {
        int width = 0;
        int height = 0;
        window->GetClientSize(width, height);
        if (width < mWidth || height < mHeight) {
            LogMessage("TFlashHost::IsPlaying: Resizing platform hwnd to %dx%d from %dx%d", mWidth, mHeight,
                       width, height);
            // Each side only grows: a 800x500 client with a 800x600 movie becomes 800x600.
            window->SetClientSize(std::max(width, mWidth), std::max(height, mHeight));
        }
    }
    return playing;
}

void TFlashHost::Close()
{
    if (!mPlayer)
        return;
    // The player goes first; the window manager resumes only after its windows are gone.
    mPlayer.reset();
    TWindowManager* manager = GetWindowManager();
    if (manager)
        manager->SetSuspended(false);
    // The control had the keyboard; the game's window takes it back.
    TPlatformImpl* impl = GetImpl();
    if (os::TMainWindow* window = impl ? impl->GetMainWindow() : nullptr)
        window->TakeFocus();
    ClearScreen(manager);
    // Input is unblocked only when Start blocked it, so a non-interactive movie leaves the block
    // as it found it.
    if (mInputTaken) {
        mInputTaken = false;
        if (manager)
            manager->SetInputBlocked(false);
    }
    ShowGamePointer(mSavedCursorShown);
}

void InstallFlashMovies()
{
    SetMovieHostMaker(&TFlashHost::Make);
}
