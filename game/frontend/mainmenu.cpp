/*
 * Runs the title screen window. Construction stops all audio, starts the menu music, restores the
 * master volume, registers this menu in gLenders and binds the two script globals, which forward
 * to whichever registered menu is newest. Init builds one parent sprite and gives it one animated
 * child for each consecutive "AnimTex<n>" key. Draw paints those children and keeps asking for
 * redraws while there are any. SetWelcomeName shows or hides the menu buttons according to the
 * player profile, and StartGame hands a script to a fade-out.
 */
#include "game/frontend/mainmenu.h"

#include "core/graphics/display/drawspec.h"
#include "core/graphics/display/drawstate.h"
#include "core/graphics/sprites/animatedsprite.h"
#include "core/graphics/sprites/animatedtexture.h"
#include "core/platform/platform.h"
#include "core/platform/stringtable.h"
#include "core/windows/modalwindow.h"
#include "core/windows/screen.h"
#include "core/windows/text/textmarkup.h"
#include "core/windows/widgets/text.h"
#include "core/windows/windowmanager.h"
#include "core/windows/windowstyle.h"
#include "game/shell/audio/audiomanager.h"
#include "game/shell/profile/playerprofile.h"
#include "game/windows/fade.h"
#include "game/windows/scriptglobal.h"

namespace {

constexpr const char* kMusic = "audio/music/mainmenumusic.ogg";

// The script functions reach the newest living main menu; an older one
// answers again once the newer has gone.
TScriptGlobalLenders<TMainMenu> gLenders;

// Does nothing when no menu is registered.
void SetWelcomeNameOfNewest()
{
    if (TMainMenu* newest = gLenders.Newest())
        newest->SetWelcomeName();
}

void StartGameOfNewest(TString script)
{
    if (TMainMenu* newest = gLenders.Newest())
        newest->StartGame(script);
}

// Passing false binds null, which detaches both names from their functions.
void BindFunctions(bool bound)
{
    BindWindowScriptGlobal("SetWelcomeName", bound ? &SetWelcomeNameOfNewest : nullptr);
    BindWindowScriptGlobal("StartGame", bound ? &StartGameOfNewest : nullptr);
}

} // namespace

TMainMenu::TMainMenu()
{
    vpCAudioManager& audio = vpCAudioManager::Instance();
    // Other sounds stop before the music starts, so none of them play over it.
    audio.StopAll();
    audio.Play(kMusic, true, true);
    // A finished fade-out leaves the master volume at 0; the menu brings
    // it back, but a muted player stays muted.
    audio.SetMasterVolume(CPlayerProfile::ScaleMasterVolume(1.0f));
    // Registered before binding, so a script call made right away finds this menu.
    gLenders.Add(this);
    BindFunctions(true);
    // Nothing here turns never-fill back off, including the destructor.
    if (TWindowManager* windows = GetWindowManager())
        if (TScreen* screen = WindowCast<TScreen>(windows->GetRoot()))
            screen->SetNeverFill(true);
}

TMainMenu::~TMainMenu()
{
    // Unbinds only when Remove returns true; otherwise the bindings are left as they are.
    if (gLenders.Remove(this))
        BindFunctions(false);
}

TWindow* TMainMenu::Create()
{
    return new TMainMenu();
}

void TMainMenu::Init(TWindowStyle& style)
{
    TWindow::Init(style);
    TModalWindow* modal = GetModalAncestor();
    // The decorations pause with the menu's modal window.
    TClock* clock = modal ? &modal->GetClock() : nullptr;
    // The parent sprite is made even when the style names no textures, so Draw finds it with no
    // children.
    mDecorations = TSprite::Create(0, nullptr);
    // Indices are read in order and stop at the first empty name: with AnimTex0, AnimTex1 and
    // AnimTex3, only 0 and 1 load.
    for (int n = 0;; ++n) {
        const TString name = style.GetString(TString::Format("AnimTex%d", n).CStr(), "");
        if (name.Length() == 0)
            break;
        std::shared_ptr<TAnimatedSprite> sprite = TAnimatedSprite::Create(0);
        auto& place = sprite->GetSpec().mMatrix;
        // Cells (2,0) and (2,1) of the matrix hold the translation; a missing key places the
        // sprite at 0.
        place.At(2, 0) = float(style.GetNumber(TString::Format("AnimX%d", n).CStr(), 0));
        place.At(2, 1) = float(style.GetNumber(TString::Format("AnimY%d", n).CStr(), 0));
        sprite->SetTexture(TAnimatedTexture::Get(name));
        // Without a modal ancestor the clock is null.
        sprite->SetClock(clock);
        sprite->Play("DoAnim");
        mDecorations->AddChild(sprite);
    }
}

void TMainMenu::Draw()
{
    // The decorations move on every frame the menu shows; a menu without
    // any stands still and is not drawn again.
    TWindowManager* windows = GetWindowManager();
    // With no children, Invalidate is skipped and a still menu is not redrawn every frame.
    if (windows && mDecorations && !mDecorations->GetChildren().empty())
        windows->Invalidate();
    TDrawState* state = TDrawState::Peek();
    if (!state || !mDecorations)
        return;
    // The guard lives until the function returns, so the decorations are drawn inside the 2D pass.
    EndDraw2dIfBegun block(state->Begin2d());
    mDecorations->Draw(TDrawSpec(), -1);
}

void TMainMenu::Show(TWindow* under, const char* name, bool shown)
{
    // A null parent or a missing child is ignored.
    TWindow* window = under ? under->FindChild(name, -1) : nullptr;
    if (!window)
        return;
    if (shown)
        window->SetFlags(window->GetFlags() | kWindowVisible);
    else
        window->SetFlags(window->GetFlags() & ~uint32_t(kWindowVisible));
}

void TMainMenu::SetWelcomeName()
{
    CPlayerProfile* profile = CPlayerProfile::Instance();
    if (!profile)
        return;
    // With no users, "newGame" is the only one of the four buttons shown.
    if (profile->GetNumUsers() == 0) {
        Show(this, "welcome", false);
        Show(this, "changeplayer", false);
        Show(this, "newGame", true);
        Show(this, "continue", false);
        return;
    }
    TWindowManager* windows = GetWindowManager();
    TWindow* root = windows ? windows->GetRoot() : nullptr;
    // Without a string table the welcome text is left as it is.
    TStringTable* strings = TPlatform::GetInstance() ? TPlatform::GetInstance()->GetStringTable() : nullptr;
    // "welcome" is looked up from the window manager's root, whereas Show looks under this menu.
    if (TText* welcome = WindowCast<TText>(root ? root->FindChild("welcome", -1) : nullptr);
        welcome && strings) {
        // The name is the player's own text, shown as it was typed.
        welcome->SetText(
            strings->GetStringWithTexts("welcome", EscapeTextMarkup(profile->GetCurrentUserName())));
    }
    // A non-empty completed level name counts as a started game, so "continue" replaces "newGame".
    const bool started = profile->GetCompletedLevelName().Length() != 0;
    Show(this, "newGame", !started);
    Show(this, "continue", started);
}

void TMainMenu::StartGame(const TString& script)
{
    CFade::FadeOut(script.CStr(), "");
}
