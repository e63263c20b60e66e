#include "game/windows/gamewindow.h"

#include "core/graphics/display/drawspec.h"
#include "core/graphics/display/drawstate.h"
#include "core/graphics/particles/fxsprite.h"
#include "core/graphics/particles/fxspriteanimtask.h"
#include "core/graphics/sprites/animatedsprite.h"
#include "core/graphics/sprites/animatedtexture.h"
#include "core/graphics/sprites/sprite.h"
#include "core/platform/filemap.h"
#include "core/platform/gamestate.h"
#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/platform/stringtable.h"
#include "core/platform/task.h"
#include "core/script/luabinding.h"
#include "core/script/script.h"
#include "core/windows/modalwindow.h"
#include "core/windows/script/scriptwidgets.h"
#include "core/windows/windowmanager.h"
#include "core/windows/windowscriptlink.h"
#include "core/windows/windowstyle.h"
#include "game/shell/audio/audiomanager.h"
#include "game/shell/profile/playerprofile.h"
#include "game/windows/dialogue.h"
#include "game/windows/fade.h"
#include "game/windows/scriptglobal.h"
#include "game/windows/timer.h"

#include "lua.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace {

// The longest countdown a level may ask for, in seconds either way: the
// countdown counts milliseconds in an int, and pauses and bonuses add to
// them (a limit of INT_MAX seconds overflowed).
constexpr int kMaxTimeLimit = INT_MAX / 2000;

// Live game windows, oldest first. "LevelSkip" completes the newest, and a
// continuation whose window has gone finds it missing here.
std::vector<TGameWindow*>& LiveWindows()
{
    static std::vector<TGameWindow*> windows;
    return windows;
}

bool IsLive(TGameWindow* window)
{
    const std::vector<TGameWindow*>& live = LiveWindows();
    return std::find(live.begin(), live.end(), window) != live.end();
}

void LevelSkip()
{
    if (!LiveWindows().empty())
        LiveWindows().back()->CompleteLevel();
}

void RestartLevel()
{
    if (!LiveWindows().empty())
        LiveWindows().back()->RestartLevel();
}

void BindLevelFunctions(bool bound)
{
    BindWindowScriptGlobal("LevelSkip", bound ? &LevelSkip : nullptr);
    BindWindowScriptGlobal("RestartLevel", bound ? &RestartLevel : nullptr);
}

// A portal host hears each level as one game: its mode when play begins,
// its score and its end once it is completed. The portal state handler on
// the bus turns these into the host's commands; without one they are only
// stored.
void ReportLevelBegun()
{
    if (TGameState* state = TGameState::GetInstance())
        state->SetState("gamemode", CPlayerProfile::GetQZGameModeName(0));
}

void ReportLevelCompleted(int score)
{
    if (TGameState* state = TGameState::GetInstance()) {
        state->SetStateInt("score", score);
        state->SetStateInt("gameover", 1);
    }
}

TWindow* FindUnderRoot(const char* name)
{
    TWindowManager* manager = GetWindowManager();
    TWindow* root = manager ? manager->GetRoot() : nullptr;
    return root ? root->FindChild(name, -1) : nullptr;
}

// The closing words carry the score the level earned, where the
// conversation panel has a place for it (a label window "levelScore").
void ShowLevelScore(int score)
{
    TWindow* window = FindUnderRoot("levelScore");
    TScriptLabel* label = AsScriptWidget<TScriptLabel>(window);
    TStringTable* strings = TPlatform::GetInstance() ? TPlatform::GetInstance()->GetStringTable() : nullptr;
    if (!label || !strings)
        return;
    label->SetLabel(strings->GetStringWithArgs("levelScore", TString::Format("%d", score)));
    window->SetFlags(window->GetFlags() | kWindowVisible);
}

// `text` as it must stand between quotes in a script, so that nothing in
// it ends the string early.
std::string EscapeForQuotes(const TString& text)
{
    std::string escaped;
    for (const char* c = text.CStr(); *c; ++c) {
        if (*c == '\n') {
            escaped += "\\n";
            continue;
        }
        if (*c == '\r') {
            escaped += "\\r";
            continue;
        }
        if (*c == '\\' || *c == '\'' || *c == '"')
            escaped += '\\';
        escaped += *c;
    }
    return escaped;
}

// Clears window flag bits 8 to 15: hidden.
void HideWindow(TWindow* window)
{
    if (window)
        window->SetFlags(window->GetFlags() & ~uint32_t(0xFF00));
}

void PlaceSprite(TSprite& sprite, float x, float y)
{
    sprite.GetSpec().mMatrix.At(2, 0) = x;
    sprite.GetSpec().mMatrix.At(2, 1) = y;
}

// Conversation ends that call back into their game window, when it still
// lives.
class CFncLevelBegin : public TDialogue::FncContinue {
public:
    explicit CFncLevelBegin(TGameWindow* window) : mWindow(window) {}
    void Run() override
    {
        if (IsLive(mWindow))
            mWindow->OnOpeningConversationEnded();
    }

private:
    TGameWindow* mWindow;
};

class CFncLevelComplete : public TDialogue::FncContinue {
public:
    explicit CFncLevelComplete(TGameWindow* window) : mWindow(window) {}
    void Run() override
    {
        if (IsLive(mWindow))
            mWindow->OnClosingConversationEnded();
    }

private:
    TGameWindow* mWindow;
};

TGameWindow::TJournalHandOver gJournalHandOver = nullptr;

} // namespace

// Runs the work that a draw noticed at the next due pass of the platform's
// frame tasks, after the frame. The window and the task forget each other
// when either goes.
class TGameWindow::CAfterFrame : public TTask {
public:
    explicit CAfterFrame(TGameWindow* window) : mWindow(window) {}
    bool IsReady(int pass) override { return pass == kTaskPassDue; }
    bool DoTask() override
    {
        if (TGameWindow* window = mWindow) {
            mWindow = nullptr;
            window->mAfterFrame = nullptr;
            window->RunAfterFrame();
        }
        return false;
    }

    TGameWindow* mWindow;
};

TGameWindow::TGameWindow() : mNextLevelScript(kDefaultNextLevel)
{
    LiveWindows().push_back(this);
    BindLevelFunctions(true);
}

TGameWindow::~TGameWindow()
{
    if (mAfterFrame)
        mAfterFrame->mWindow = nullptr;
    std::vector<TGameWindow*>& live = LiveWindows();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    // The newest survivor keeps "LevelSkip"; with none it goes.
    if (live.empty())
        BindLevelFunctions(false);
}

TWindow* TGameWindow::Identity()
{
    return reinterpret_cast<TWindow*>(&TGameWindow::Identity);
}

void TGameWindow::SetJournalHandOver(TJournalHandOver handOver)
{
    gJournalHandOver = handOver;
}

void TGameWindow::Init(TWindowStyle& style)
{
    CPlayerProfile* profile = CPlayerProfile::Instance();
    if (profile)
        profile->SetJournalPage(style.GetString("journal", ""));
    mSolved = style.GetString("solved", "");
    mConversation = style.GetString("conversation", "");
    mNextLevelScript = style.GetString("NextLevelScript", kDefaultNextLevel);
    mCutScene = style.GetString("CutScene", "");
    mCutScene2 = style.GetString("CutScene2", "");
    mTimeLimit = std::clamp(style.GetInt("Time", 0), -kMaxTimeLimit, kMaxTimeLimit);
    mMusic = style.GetString("music", "");
    mAmbient = style.GetString("ambient", "");

    TModalWindow* modal = GetModalAncestor();
    if (modal)
        modal->SetFocusChild(this);
    // Animations and effects run on the modal window's clock, so they
    // pause while a popup covers the level.
    TClock* clock = modal ? &modal->GetClock() : nullptr;

    mAnimations = TSprite::Create(0, nullptr);
    mAssets.SetAutoLoad(true);
    for (int n = 0;; ++n) {
        const TString name = style.GetString(TString::Format("AnimTex%d", n).CStr(), "");
        if (name.Length() == 0)
            break;
        std::shared_ptr<TAnimatedSprite> sprite = TAnimatedSprite::Create(0);
        sprite->SetTexture(::GetAnimatedTexture(mAssets, name));
        PlaceSprite(*sprite, float(style.GetNumber(TString::Format("AnimX%d", n).CStr(), 0)),
                    float(style.GetNumber(TString::Format("AnimY%d", n).CStr(), 0)));
        sprite->SetClock(clock);
        sprite->Play("DoAnim");
        mAnimations->AddChild(sprite);
    }

    mParticles = TSprite::Create(0, nullptr);
    for (int n = 0;; ++n) {
        const TString name = style.GetString(TString::Format("Particle%d", n).CStr(), "");
        if (name.Length() == 0)
            break;
        std::shared_ptr<TFxSprite> sprite = CreateFxSprite(1, name, nullptr);
        if (TFxSpriteAnimTask* task = TFxSpriteAnimTask::Peek())
            task->SetClock(clock);
        PlaceSprite(*sprite, float(style.GetNumber(TString::Format("ParticleX%d", n).CStr(), 0)),
                    float(style.GetNumber(TString::Format("ParticleY%d", n).CStr(), 0)));
        mParticles->AddChild(sprite);
    }

    StartAnimation(kTickMs, true, true, false);
    InitGame(style);
    mMediaPending = true;
    mBeginPending = true;
}

void TGameWindow::PostInit(TWindowStyle& style)
{
    TWindow::PostInit(style);
    // A level that cannot be played only waits for its first frame to leave.
    if (mUnplayable)
        return;
    CreateGUI(style);
    StartTimer();
}

void TGameWindow::StartTimer()
{
    TWindow* grandparent = GetParent() ? GetParent()->GetParent() : nullptr;
    TWindowManager* manager = GetWindowManager();
    if (!grandparent || !manager) {
        LogMessage("TGameWindow: no level window around %s to hold the timer", LoggedText(GetName()).CStr());
        return;
    }
    manager->DoScriptString(grandparent, "ReadFile('scripts/timer.lua')");
    TTimer* timer = WindowCast<TTimer>(grandparent->FindChild("Timer", -1));
    if (!timer)
        return;
    timer->Start(mTimeLimit);
    timer->StartAnimation(kTimerTickMs, true, true, false);
    timer->Hold();
}

void TGameWindow::Draw()
{
    if (mBeginPending || mCutScene2.Length() != 0) {
        RequestAfterFrame();
    } else if (mMediaPending) {
        vpCAudioManager& audio = vpCAudioManager::Instance();
        if (mMusic.Length() != 0)
            audio.Play(mMusic.CStr(), true, true);
        if (mAmbient.Length() != 0)
            audio.Play(mAmbient.CStr(), true, false);
        mMusic = "";
        mAmbient = "";
        mMediaPending = false;
    }
    TDrawState* state = TDrawState::Peek();
    if (!state)
        return;
    EndDraw2dIfBegun block(state->Begin2d());
    const TDrawSpec spec;
    if (mAnimations)
        mAnimations->Draw(spec, -1);
    if (mParticles)
        mParticles->Draw(spec, -1);
}

void TGameWindow::RequestAfterFrame()
{
    if (mAfterFrame)
        return;
    TPlatform* platform = TPlatform::GetInstance();
    if (!platform)
        return;
    mAfterFrame = new CAfterFrame(this);
    platform->AddFrameTask(mAfterFrame);
}

void TGameWindow::RunAfterFrame()
{
    if (mBeginPending) {
        BeginLevel();
    } else if (mCutScene2.Length() != 0) {
        const TString movie = mCutScene2;
        mCutScene2 = "";
        if (!ShowsCutScenes())
            return;
        ShowCutScene(movie);
        // A second cut scene, once shown, marks the office's as seen: the
        // player now has a "Level", and the office shows none any more.
        if (CPlayerProfile* profile = CPlayerProfile::Instance())
            profile->SetCompletedLevelName(CFade::kOffice);
    }
}

bool TGameWindow::ShowsCutScenes() const
{
    CPlayerProfile* profile = CPlayerProfile::Instance();
    return !(GetName() == "office" && profile && profile->GetCompletedLevelName().Length() != 0);
}

void TGameWindow::ShowCutScene(const TString& movie)
{
    TWindowManager* manager = GetWindowManager();
    if (!manager)
        return;
    manager->DoScriptString(this,
                            "NoAbortStyle={ parent=DefaultStyle, allowInput=false, disableAbort=false }");
    manager->DoScriptString(this, "SetDefaultStyle(NoAbortStyle)");
    manager->DoScriptString(
        this, TString::Format("DisplaySplash('%s', '', 1000 )", EscapeForQuotes(movie).c_str()));
}

void TGameWindow::BeginLevel()
{
    if (!mBeginPending)
        return;
    mBeginPending = false;
    if (mUnplayable) {
        // An empty room with the level's conversation and countdown over
        // it would leave the player nothing to do but quit the game.
        mCutScene2 = "";
        CFade::FadeOut(CFade::kLevelMap, "");
        return;
    }
    if (TDialogue* dialogue = GetDialogue())
        dialogue->StartConversation(mConversation + "-pre", std::make_unique<CFncLevelBegin>(this));
    else
        OnOpeningConversationEnded();
    // The conversation may have ended at once and its continuation may
    // have closed this window's level; nothing below needs the window's
    // fields beyond this point except through a live check.
    if (!IsLive(this))
        return;
    CPlayerProfile* profile = CPlayerProfile::Instance();
    TWindowManager* manager = GetWindowManager();
    if (profile && profile->GetUserTimedMode() != 0 && manager && manager->GetTopModal())
        HideWindow(manager->GetTopModal()->FindChild("notime", -1));
    if (mCutScene.Length() != 0) {
        const TString movie = mCutScene;
        mCutScene = "";
        if (ShowsCutScenes()) {
            // The fade-out that led here left the sound silent, and a
            // shown cut scene takes the place of the fade-in that would
            // have brought it back. The player's mute still holds.
            vpCAudioManager::Instance().SetMasterVolume(CPlayerProfile::ScaleMasterVolume(1.0f));
            ShowCutScene(movie);
            return;
        }
    }
    FadeTransition(true, false);
}

void TGameWindow::OnOpeningConversationEnded()
{
    HideWindow(FindUnderRoot("title"));
    if (TTimer* timer = FindTimer())
        timer->Release();
    if (IsPlayedLevel())
        ReportLevelBegun();
    OnLevelBegun();
}

bool TGameWindow::OnAnimate()
{
    // Level begin, the second cut scene and the media are noticed by a
    // draw, so one must come while they wait.
    const bool noticing = mBeginPending || mCutScene2.Length() != 0 || mMediaPending;
    TWindowManager* manager = GetWindowManager();
    if (manager && (noticing || IsAnythingMoving()))
        manager->Invalidate();
    return UpdateGame();
}

bool TGameWindow::HasLevelAnimations() const
{
    return (mAnimations && !mAnimations->GetChildren().empty()) || (mParticles && !mParticles->GetChildren().empty());
}

bool TGameWindow::OnChar(unsigned char c)
{
    if (FilterKey(c))
        return false;
    if (c != kPauseKey)
        return false;
    if (TWindowManager* manager = GetWindowManager())
        manager->DoScriptString(this, "DoModal('scripts/pause.lua')");
    return true;
}

TTimer* TGameWindow::FindTimer()
{
    return WindowCast<TTimer>(FindUnderRoot("Timer"));
}

TDialogue* TGameWindow::GetDialogue()
{
    TDialogue* dialogue = WindowCast<TDialogue>(FindUnderRoot("Dialogue"));
    TWindowManager* manager = GetWindowManager();
    TWindow* grandparent = GetParent() ? GetParent()->GetParent() : nullptr;
    if (!dialogue && manager && grandparent) {
        manager->DoScriptString(grandparent, "ReadFile('scripts/dialogue.lua')");
        dialogue = WindowCast<TDialogue>(FindUnderRoot("Dialogue"));
    }
    if (!dialogue) {
        LogMessage("TGameWindow: no dialogue window for %s", LoggedText(GetName()).CStr());
        return nullptr;
    }
    dialogue->SetZOrder(1);
    if (manager)
        manager->SetFocusWindow(dialogue);
    return dialogue;
}

int TGameWindow::ScoreFromTimer(int base, float weight)
{
    TTimer* timer = FindTimer();
    if (!timer)
        return 0;
    return base + int(std::trunc(weight * timer->GetFractionLeft()));
}

void TGameWindow::CompleteLevel()
{
    if (mCompleted)
        return;
    mCompleted = true;
    // Play that went on past the limit leaves a negative fraction of the
    // time; no table shows a score below nothing.
    const int score = std::max(0, GetScore());
    if (CPlayerProfile* profile = CPlayerProfile::Instance()) {
        profile->LogHighScore(score, false, false);
        profile->SaveProgress();
    }
    if (IsPlayedLevel())
        ReportLevelCompleted(score);
    // Out of the tree at once, so that nothing finds it; deleted at the
    // next event, as a timer tick may be what completed the level.
    if (TTimer* timer = FindTimer()) {
        timer->ClearModAfterItsSecond();
        if (TWindow* parent = timer->GetParent())
            parent->RemoveChild(timer);
        if (TWindowManager* manager = GetWindowManager())
            manager->DeleteWindowLater(timer);
        else
            delete timer;
    }
    std::string closing = mConversation.CStr();
    closing = closing.substr(0, closing.find('-'));
    TDialogue* dialogue = closing.empty() ? nullptr : GetDialogue();
    if (dialogue) {
        dialogue->StartConversation(closing.c_str(), std::make_unique<CFncLevelComplete>(this));
        if (IsPlayedLevel())
            ShowLevelScore(score);
    } else
        // Without a closing conversation the level goes on at once instead
        // of staying on screen for good.
        OnClosingConversationEnded();
}

void TGameWindow::RestartLevel()
{
    // A fade-out under way leaves the level already: any number of
    // restarts before it ends restart the level once.
    if (CFade::IsLeaving())
        return;
    // The level is the script the last fade opened; a level opened some
    // other way starts the player again from the map.
    std::string script = CFade::GetOpenedTarget();
    if (script.empty())
        script = CFade::kLevelMap;
    if (CPlayerProfile* profile = CPlayerProfile::Instance())
        profile->RevertProgress();
    CFade::FadeOut(script, "");
}

void TGameWindow::OnClosingConversationEnded()
{
    CPlayerProfile* profile = CPlayerProfile::Instance();
    if (mSolved.Length() == 0 || !profile || profile->GetJournalPage().Length() == 0 || !gJournalHandOver ||
        !FileExists(profile->GetJournalPage())) {
        // Without a journal page to hand the scene to, the fade records it.
        FadeTransition(false, true);
        return;
    }
    OpenJournalPage();
}

void TGameWindow::OpenJournalPage()
{
    TWindowManager* manager = GetWindowManager();
    CPlayerProfile* profile = CPlayerProfile::Instance();
    if (!manager || !profile)
        return;
    const TString page = profile->GetJournalPage();
    TModalWindow* modal = new TModalWindow();
    manager->RunWindowScript(modal, page);
    if (!manager->PushModal(modal)) {
        // No room for the page (logged): the fade takes the scene instead.
        FadeTransition(false, true);
        return;
    }
    // "folder/name.lua" names its journal window "name".
    std::string name = page.CStr();
    const size_t dot = name.find('.');
    if (dot != std::string::npos)
        name.erase(dot, 4);
    const size_t slash = name.find('/');
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    if (TWindow* journal = modal->FindChild(name.c_str(), -1)) {
        gJournalHandOver(journal, mNextLevelScript, mSolved);
        return;
    }
    // A page without its journal window could never lead on: it closes and
    // the fade takes the scene instead.
    LogMessage("Journal page %s has no window \"%s\"", LoggedText(page).CStr(),
               LoggedText(name.c_str()).CStr());
    manager->PopModalByName(modal->GetIdString());
    FadeTransition(false, true);
}

void TGameWindow::FadeTransition(bool fadeIn, bool toNext)
{
    if (fadeIn)
        CFade::FadeIn();
    else if (toNext)
        CFade::FadeOut(mNextLevelScript.CStr(), mSolved.CStr());
    else
        CFade::FadeOut("", "");
}
