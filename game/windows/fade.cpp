#include "game/windows/fade.h"

#include "core/graphics/display/drawstate.h"
#include "core/graphics/textures/texture.h"
#include "core/platform/filemap.h"
#include "core/platform/log.h"
#include "core/windows/modalwindow.h"
#include "core/windows/widgets/image.h"
#include "core/windows/windowmanager.h"
#include "game/shell/audio/audiomanager.h"
#include "game/shell/profile/gameprogress.h"
#include "game/shell/profile/playerprofile.h"

#include <algorithm>
#include <vector>

namespace {

constexpr const char* kFadeScript = "scripts/fade.lua";
constexpr const char* kFadeModalName = "fadeModalWindow";
constexpr const char* kFadeDialogName = "fadeDialog";
constexpr const char* kFadeLogicName = "fadeLogic";
constexpr const char* kGameModalName = "GameModalWindow";

std::string& OpenedTarget()
{
    static std::string target;
    return target;
}

// The fades Open made that are alive. A level's own "Fade" window is not
// one: it covers no change of scene.
std::vector<CFade*>& OpenedFades()
{
    static std::vector<CFade*> fades;
    return fades;
}

float Clamp01(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

// The office boards in the order they come, each with the number of
// solved scenes that makes it due.
struct TBoard {
    const char* script;
    int solvedCount;
};
constexpr TBoard kBoards[] = {{CFade::kOfficeBoards1, 2}, {CFade::kOfficeBoards2, 4}};

// A level that is not there would leave the player before an empty screen
// for good: the map stands in for it.
bool LevelExists(const std::string& script)
{
    if (FileExists(script.c_str()))
        return true;
    LogMessage("Level script %s is missing: the map opens instead", LoggedText(script.c_str()).CStr());
    return false;
}

} // namespace

CFade::CFade() : mOverlay(std::make_unique<TImage>(true))
{
    mOverlay->MoveTo(0, 0);
    mOverlay->SetSize(kOverlayWidth, kOverlayHeight);
    mOverlay->SetTexture(TTexture::Get(kPicture), 1.0f);
}

CFade::~CFade()
{
    std::erase(OpenedFades(), this);
}

TWindow* CFade::Create()
{
    return new CFade();
}

void CFade::Init(TWindowStyle& style)
{
    TWindow::Init(style);
    if (TModalWindow* modal = GetModalAncestor())
        modal->SetFocusChild(this);
    StartFadeOut("", "");
}

void CFade::Begin(float level, bool fadingIn)
{
    mLevel = level;
    mFadingIn = fadingIn;
    mRunning = true;
    mOverlay->SetAlpha(LevelAlpha());
    StartAnimation(kTickMs, true, true, false);
    if (TWindowManager* manager = GetWindowManager())
        manager->Invalidate();
}

void CFade::StartFadeIn()
{
    Begin(kFull, true);
}

void CFade::StartFadeOut(const std::string& target, const std::string& solved)
{
    mTarget = target;
    mSolved = solved;
    Begin(0.0f, false);
}

float CFade::LevelAlpha() const
{
    return Clamp01(mLevel / kFull);
}

void CFade::Draw()
{
    TDrawState* state = TDrawState::Peek();
    if (!state)
        return;
    EndDraw2dIfBegun block(state->Begin2d());
    mOverlay->Draw();
}

bool CFade::OnAnimate()
{
    TWindowManager* manager = GetWindowManager();
    bool ended = false;
    if (mFadingIn) {
        mLevel -= kStep;
        ended = mLevel <= 0.0f;
    } else {
        mLevel += kStep;
        ended = mLevel >= kFull;
    }
    // The last step lands past the end; what shows and sounds stays in
    // range.
    mOverlay->SetAlpha(LevelAlpha());
    const float volume = Clamp01((kFull - mLevel) / kFull);
    vpCAudioManager::Instance().SetMasterVolume(CPlayerProfile::ScaleMasterVolume(volume));
    if (manager)
        manager->Invalidate();
    if (!ended)
        return true;
    DetachAnimation();
    mRunning = false;
    if (manager)
        manager->PopModalByName(kFadeDialogName);
    if (!mFadingIn) {
        vpCAudioManager::Instance().StopAll();
        if (!mTarget.empty())
            OpenTarget(mTarget, mSolved);
    }
    return true;
}

CFade* CFade::Open()
{
    TWindowManager* manager = GetWindowManager();
    if (!manager)
        return nullptr;
    TModalWindow* modal = new TModalWindow();
    modal->SetName(kFadeModalName);
    manager->RunWindowScript(modal, kFadeScript);
    if (!manager->PushModal(modal)) {
        LogMessage("ERROR: no room for a fade over the windows shown: the scene stays");
        return nullptr;
    }
    CFade* fade = WindowCast<CFade>(modal->FindChild(kFadeLogicName, -1));
    if (fade)
        OpenedFades().push_back(fade);
    else
        LogMessage("ERROR: %s made no fade window \"%s\"", kFadeScript, kFadeLogicName);
    return fade;
}

const std::string& CFade::GetOpenedTarget()
{
    return OpenedTarget();
}

void CFade::RecordSolved(CGameProgress& progress, const std::string& scene)
{
    const int before = progress.GetSolvedCount();
    progress.AddSolved(scene);
    const int count = progress.GetSolvedCount();
    if (count == before)
        return;
    for (const TBoard& board : kBoards)
        if (count == board.solvedCount)
            progress.AddBoardDue(board.script);
}

const CFade* CFade::RunningOnTop()
{
    TWindowManager* manager = GetWindowManager();
    const TWindow* top = manager ? manager->GetTopModal() : nullptr;
    for (const CFade* fade : OpenedFades())
        if (fade->mRunning && top && fade->GetModalAncestor() == top)
            return fade;
    return nullptr;
}

bool CFade::IsLeaving()
{
    const CFade* fade = RunningOnTop();
    return fade && !fade->mFadingIn && !fade->mTarget.empty();
}

bool CFade::FadeOut(const std::string& target, const std::string& solved)
{
    if (IsLeaving())
        return true;
    CFade* fade = Open();
    if (fade)
        fade->StartFadeOut(target, solved);
    return fade != nullptr;
}

void CFade::FadeIn()
{
    if (RunningOnTop())
        return;
    if (CFade* fade = Open())
        fade->StartFadeIn();
}

std::string CFade::OpenTarget(std::string target, const std::string& solved)
{
    TWindowManager* manager = GetWindowManager();
    if (!manager)
        return target;
    // The level this way leaves: the last one opened, when the screens it
    // opened in close now. A way from the main menu closes none, as the
    // menu closed them.
    const std::string leaving = OpenedTarget();
    bool leftLevel = false;
    TWindow* root = manager->GetRoot();
    for (TWindow* top = manager->GetTopModal(); top && top->GetParent() && top->GetParent() != root;
         top = manager->GetTopModal()) {
        manager->PopModalByName(top->GetIdString());
        leftLevel = true;
    }

    if (!target.empty() && target != kLevelMap && !LevelExists(target))
        target = kLevelMap;
    CPlayerProfile* profile = CPlayerProfile::Instance();
    if (target == kLevelMap && profile) {
        CGameProgress& progress = profile->GetProgress();
        // A board ends on the way to the map (or goes there at once when
        // it cannot be played): then it is no longer due.
        bool changed = leftLevel && progress.IsBoardDue(leaving);
        if (changed)
            progress.RemoveBoardDue(leaving);
        if (!solved.empty()) {
            RecordSolved(progress, solved);
            changed = true;
            const int count = progress.GetSolvedCount();
            for (const TBoard& board : kBoards)
                if (count == board.solvedCount && LevelExists(board.script))
                    target = board.script;
        }
        if (changed)
            profile->SaveProgress();
        // A board that a session ended before, or in, comes first.
        for (const TBoard& board : kBoards)
            if (target == kLevelMap && progress.IsBoardDue(board.script) && LevelExists(board.script))
                target = board.script;
    }
    TModalWindow* modal = new TModalWindow();
    modal->SetName(kGameModalName);
    OpenedTarget() = target;
    manager->RunWindowScript(modal, target.c_str());
    // A level whose own script leaves it as it opens (a restart, a skip)
    // is not shown: the fade-out it began leads on. A level with no room
    // above the bottom screen is not shown either (logged).
    if (IsLeaving())
        manager->DeleteWindowLater(modal);
    else
        manager->PushModal(modal);
    if (profile && target != kOffice)
        profile->SetCompletedLevelName(target.c_str());
    return target;
}
