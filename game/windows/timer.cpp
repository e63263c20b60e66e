#include "game/windows/timer.h"

#include "core/graphics/textures/texture.h"
#include "core/platform/animtask.h"
#include "core/platform/color.h"
#include "core/platform/intrange.h"
#include "core/platform/platform.h"
#include "core/platform/task.h"
#include "core/script/message.h"
#include "core/windows/modalwindow.h"
#include "core/windows/script/scriptwidgets.h"
#include "core/windows/widgets/image.h"
#include "core/windows/widgets/text.h"
#include "core/windows/windowmanager.h"
#include "game/shell/profile/playerprofile.h"

#include <algorithm>
#include <memory>

namespace {

constexpr int kOverlayWidth = 800;
constexpr int kOverlayHeight = 600;
// The dimming is a tiny black picture stretched over the game.
constexpr int kOverlayTextureWidth = 4;
constexpr int kOverlayTextureHeight = 3;
constexpr float kOverlayScale = float(kOverlayWidth) / float(kOverlayTextureWidth);
const TColor kTimeColour(0.0f, 0.0f, 0.0f, 1.0f);
const TColor kBonusColour(0.0f, 1.0f, 0.0f, 1.0f);
const TColor kPenaltyColour(1.0f, 0.0f, 0.0f, 1.0f);

// Writes the texture opaque black, with an alpha channel so that the
// image's own alpha dims what lies under it. The whole surface is written,
// not only the picture: filtering at the stretched picture's edges reads
// the texels beside it. False when it cannot be written (no display).
bool PaintBlack(TTexture& texture)
{
    uint8_t* pixels = nullptr;
    int pitch = 0;
    if (!texture.Lock(pixels, pitch))
        return false;
    const TTextureData& data = *texture.GetTextureData();
    const size_t width = std::min(size_t(pitch), size_t(data.GetSurfaceWidth()));
    const TColor32 black(0, 0, 0, 255);
    for (size_t y = 0; y < data.GetSurfaceHeight(); ++y)
        for (size_t x = 0; x < width; ++x) {
            uint8_t* pixel = pixels + 4 * (y * size_t(pitch) + x);
            pixel[0] = uint8_t(black.GetBlue());
            pixel[1] = uint8_t(black.GetGreen());
            pixel[2] = uint8_t(black.GetRed());
            pixel[3] = uint8_t(black.GetAlpha());
        }
    texture.Unlock();
    return true;
}

// Null when no texture can be made or written (no display yet).
std::shared_ptr<TTexture> MakeBlackTexture()
{
    std::shared_ptr<TTexture> texture = TTexture::Create(kOverlayTextureWidth, kOverlayTextureHeight, true);
    if (!texture || !PaintBlack(*texture))
        return nullptr;
    return texture;
}

void PauseTimerWindow(TWindow* window)
{
    if (TTimer* timer = WindowCast<TTimer>(window))
        timer->Pause();
}

// Clears the "mod" text of a countdown that has gone, once its second is
// over. It runs among the platform's frame tasks, on the platform's time:
// the level's own tasks stand still while a journal page or the fade
// covers it. The text is held as a message's target, which reads as none
// once the window is gone.
class CModClear : public TAnimTask {
public:
    CModClear(TWindow* mod, int ms) : mMod(0, TString(), mod) { Schedule(ms, false, true, false); }
    bool Animate() override
    {
        if (TScriptLabel* label = AsScriptWidget<TScriptLabel>(mMod.GetTarget()))
            label->SetLabel("");
        return false;
    }

private:
    TMessage mMod;
};

TString TwoDigits(int value)
{
    TString text = TString::Format("%d", value);
    return text.Length() == 1 ? TString("0") + text : text;
}

} // namespace

// A new display (a switch between a window and full screen) makes every
// texture anew, blank: the overlay's black is written again, or the game
// under the popup would no longer be dimmed.
class TTimer::CDisplayListener : public TTask {
public:
    explicit CDisplayListener(TTimer& timer) : mTimer(timer) {}
    bool DoTask() override
    {
        if (TImage* image = WindowCast<TImage>(mTimer.mOverlay); image && image->GetTexture())
            PaintBlack(*image->GetTexture());
        return true;
    }

private:
    TTimer& mTimer;
};

TTimer::TTimer()
{
    // The profile's "PauseTimer" reaches timers through this hook.
    CPlayerProfile::SetTimerPause(&PauseTimerWindow);
}

TTimer::~TTimer()
{
    // The overlay is a sibling, owned by the parent; it goes with it.
    mOverlay = nullptr;
    ListenForDisplays(false);
}

TWindow* TTimer::Create()
{
    return new TTimer();
}

bool TTimer::IsTimedMode()
{
    CPlayerProfile* profile = CPlayerProfile::Instance();
    return profile && profile->GetUserTimedMode() != 0;
}

void TTimer::Start(int seconds)
{
    mLimit = seconds * 1000;
    mCountdown = seconds != 0;
    mGameOver = false;
    mTicked = false;
    mStart = GetTimer();
    mIdleStamp = mStart;
    OnAnimate();
}

void TTimer::Hold()
{
    if (!mPaused) {
        mPaused = true;
        mPauseStart = GetTimer();
    }
    mHeld = true;
}

void TTimer::Release()
{
    mHeld = false;
}

void TTimer::Pause()
{
    if (!mPaused) {
        mPaused = true;
        mPauseStart = GetTimer();
    }
    ShowPauseOverlay();
}

void TTimer::AddBonus(int seconds)
{
    if (!IsTimedMode())
        return;
    mLimit = SaturatedAdd(mLimit, seconds * 1000);
    SetText("mod", TString::Format("+%d", seconds), &kBonusColour);
    mTextStamp = GetTimer();
}

void TTimer::Penalize()
{
    if (!IsTimedMode())
        return;
    mLimit = SaturatedSub(mLimit, kPenaltySeconds * 1000);
    SetText("mod", TString::Format("-%d", kPenaltySeconds), &kPenaltyColour);
    mTextStamp = GetTimer();
}

void TTimer::ClearModAfterItsSecond()
{
    TWindow* parent = GetParent();
    TWindow* mod = parent ? parent->FindChild("mod", -1) : nullptr;
    TScriptLabel* label = AsScriptWidget<TScriptLabel>(mod);
    if (!label || label->GetLabel().Length() == 0)
        return;
    const uint32_t shown = GetTimer() - mTextStamp;
    TPlatform* platform = TPlatform::GetInstance();
    if (shown >= kModShownMs || !platform) {
        label->SetLabel("");
        return;
    }
    platform->AddFrameTask(new CModClear(mod, int(kModShownMs - shown)));
}

float TTimer::GetFractionLeft() const
{
    if (!mCountdown)
        return 1.0f;
    if (mLimit <= 0)
        return 0.0f;
    const int32_t elapsed = int32_t(GetTimer() - mStart);
    return float(double(mLimit - elapsed) / double(mLimit));
}

void TTimer::RestartHelpDelay()
{
    mHelpDelayStamp = GetTimer();
}

void TTimer::ResetIdle()
{
    mIdleStamp = GetTimer();
}

bool TTimer::IsIdleLong() const
{
    return GetTimer() - mIdleStamp > kIdleLongMs;
}

int32_t TTimer::TakeCoveredTime(uint32_t now)
{
    TModalWindow* modal = GetModalAncestor();
    if (!modal)
        return 0;
    const int clock = modal->GetClock().GetTime();
    const int32_t covered = mTicked ? int32_t(now - mTickAt) - (clock - mTickClock) : 0;
    mTicked = true;
    mTickAt = now;
    mTickClock = clock;
    return covered > 0 ? covered : 0;
}

bool TTimer::OnAnimate()
{
    RemovePauseOverlay();
    // A pause or hold in progress gives its whole time back below; any
    // other popup's time is given back here.
    const uint32_t tickAt = GetTimer();
    const int32_t covered = TakeCoveredTime(tickAt);
    if (covered > 0 && !mPaused) {
        mLimit = SaturatedAdd(mLimit, covered);
        mHelpDelayStamp = tickAt;
        mIdleStamp = tickAt;
    }
    if (mHeld)
        return true;
    if (!IsTimedMode()) {
        SetText("mod", "");
        SetTimeText("");
        return true;
    }
    const uint32_t now = GetTimer();
    if (mHelpDelayStamp != 0 && now - mHelpDelayStamp >= kHelpDelayMs)
        mHelpDelayStamp = 0;
    if (mPaused) {
        mLimit = SaturatedAdd(mLimit, int32_t(now - mPauseStart));
        mHelpDelayStamp = now;
        mIdleStamp = now;
        mPaused = false;
    }
    const int32_t elapsed = int32_t(now - mStart);
    if (mCountdown && elapsed >= mLimit && !mGameOver) {
        // Once per start: the game-over screen decides what comes next.
        mGameOver = true;
        if (TWindowManager* manager = GetWindowManager())
            manager->DoScriptString(this, "DoModal('scripts/gameover.lua')");
    }
    if (mCountdown)
        ShowTime(mGameOver ? 0 : (mLimit - elapsed) / 1000);
    else
        SetTimeText("");
    if (now - mTextStamp > kModShownMs)
        SetText("mod", "");
    return true;
}

TString TTimer::FormatTime(int seconds)
{
    const int minutes = seconds / 60;
    const int rest = seconds - 60 * minutes;
    return TwoDigits(minutes) + ":" + TwoDigits(rest);
}

void TTimer::ShowTime(int seconds)
{
    SetTimeText(FormatTime(seconds));
}

void TTimer::SetTimeText(const TString& text)
{
    SetText("timerTxt", text, &kTimeColour);
    TWindow* parent = GetParent();
    if (TWindow* plate = parent ? parent->FindChild("timerPlate", -1) : nullptr) {
        const uint32_t others = plate->GetFlags() & ~uint32_t(kWindowVisible);
        plate->SetFlags(text.Length() > 0 ? others | kWindowVisible : others);
    }
}

void TTimer::SetText(const char* name, const TString& text, const TColor* colour)
{
    TWindow* parent = GetParent();
    TWindow* window = parent ? parent->FindChild(name, -1) : nullptr;
    if (TScriptLabel* label = AsScriptWidget<TScriptLabel>(window))
        label->SetLabel(text);
    if (TText* widget = WindowCast<TText>(window); widget && colour)
        widget->SetColor(*colour);
}

void TTimer::ShowPauseOverlay()
{
    TWindow* parent = GetParent();
    if (!parent)
        return;
    RemovePauseOverlay();
    TImage* overlay = new TImage(true);
    overlay->MoveTo(0, 0);
    overlay->SetSize(kOverlayWidth, kOverlayHeight);
    overlay->SetTexture(MakeBlackTexture(), kOverlayScale);
    overlay->SetAlpha(kPauseDim);
    if (!parent->AddChild(overlay, true)) {
        delete overlay;
        return;
    }
    overlay->SetZOrder(1);
    mOverlay = overlay;
    ListenForDisplays(true);
}

void TTimer::ListenForDisplays(bool listen)
{
    TPlatform* platform = TPlatform::GetInstance();
    if (listen && !mDisplayListener) {
        mDisplayListener = std::make_unique<CDisplayListener>(*this);
        if (platform)
            platform->AddTextureListener(mDisplayListener.get());
    } else if (!listen && mDisplayListener) {
        if (platform)
            platform->RemoveTextureListener(mDisplayListener.get());
        mDisplayListener.reset();
    }
}

void TTimer::RemovePauseOverlay()
{
    if (!mOverlay)
        return;
    TWindow* overlay = mOverlay;
    mOverlay = nullptr;
    ListenForDisplays(false);
    if (TWindow* parent = overlay->GetParent())
        parent->RemoveChild(overlay);
    if (TWindowManager* manager = GetWindowManager())
        manager->DeleteWindowLater(overlay);
    else
        delete overlay;
}
