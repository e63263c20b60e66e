#include "game/frontend/options.h"

#include "core/platform/platform.h"
#include "core/platform/prefsdb.h"
#include "core/platform/task.h"
#include "core/script/message.h"
#include "core/sound/soundmanager.h"
#include "core/windows/widgets/button.h"
#include "core/windows/widgets/slider.h"
#include "core/windows/windowmessages.h"
#include "game/shell/profile/playerprofile.h"
#include "game/windows/scriptglobal.h"

#include <cmath>

namespace {

constexpr const char* kFullScreen = "fullscreen";
constexpr const char* kMute = "mutebox";
constexpr const char* kTimed = "timedmode";
constexpr const char* kEffects = "sfxlevelslider";
constexpr const char* kMusic = "musiclevelslider";
constexpr float kFullLevel = 1000.0f;

TScriptGlobalLenders<TOptions> gLenders;

void SaveVolumesOfNewest()
{
    if (TOptions* newest = gLenders.Newest())
        newest->SaveVolumes();
}

} // namespace

// The platform runs its texture listeners each time it has made the display
// anew, which every switch between a window and full screen does, whoever
// asked for it: Alt+Enter or this screen's switch. The switch is set on
// the screen's next animation step, not here: a click on it switches the
// display from inside its command and flips its tick only after that.
class TOptions::TDisplayListener : public TTask {
public:
    explicit TDisplayListener(TOptions& screen) : mScreen(screen) {}
    bool DoTask() override
    {
        mScreen.StartAnimation(0, false, true, false);
        return true;
    }

private:
    TOptions& mScreen;
};

TOptions::TOptions() : mDisplayListener(std::make_unique<TDisplayListener>(*this))
{
    gLenders.Add(this);
    BindWindowScriptGlobal("SaveVolumes", &SaveVolumesOfNewest);
    if (TPlatform* platform = TPlatform::GetInstance())
        platform->AddTextureListener(mDisplayListener.get());
}

TOptions::~TOptions()
{
    if (TPlatform* platform = TPlatform::GetInstance())
        platform->RemoveTextureListener(mDisplayListener.get());
    if (gLenders.Remove(this))
        BindWindowScriptGlobal("SaveVolumes", static_cast<void (*)()>(nullptr));
}

TWindow* TOptions::Create()
{
    return new TOptions();
}

void TOptions::ShowFullScreen()
{
    CPlayerProfile* profile = CPlayerProfile::Instance();
    if (TButton* button = WindowCast<TButton>(FindChild(kFullScreen, -1)))
        button->SetToggleState(profile && profile->IsFullScreen());
}

bool TOptions::OnAnimate()
{
    ShowFullScreen();
    return false;
}

void TOptions::PostInit(TWindowStyle& style)
{
    ShowFullScreen();
    CPlayerProfile* profile = CPlayerProfile::Instance();
    if (!profile)
        return;
    if (TButton* button = WindowCast<TButton>(FindChild(kMute, -1)))
        button->SetToggleState(profile->GetUserInt("soundoff", 0) == 1);
    // The countdown can be switched back on here after a game over turned
    // it off.
    if (TButton* button = WindowCast<TButton>(FindChild(kTimed, -1)))
        button->SetToggleState(profile->GetUserTimedMode() != 0);
    if (TSlider* slider = WindowCast<TSlider>(FindChild(kEffects, -1)))
        slider->SetValue(float(profile->GetUserInt("soundlevel", CPlayerProfile::kDefaultLevel)) / kFullLevel,
                         false);
    if (TSlider* slider = WindowCast<TSlider>(FindChild(kMusic, -1)))
        slider->SetValue(float(profile->GetUserInt("musiclevel", CPlayerProfile::kDefaultLevel)) / kFullLevel,
                         false);
}

bool TOptions::OnMessage(TMessage* message)
{
    const int type = message->GetType();
    if (type != kSliderValChanged && type != kSliderPageUp && type != kSliderPageDown)
        return false;
    const TString& name = message->GetText();
    const bool effects = name == TString(kEffects);
    if (!effects && name != TString(kMusic))
        return false;
    TSlider* slider = WindowCast<TSlider>(FindChild(name, -1));
    if (type != kSliderValChanged) {
        // A click on the rail beside the thumb moves the volume a step
        // towards it; the slider then reports the new value as for a drag.
        if (slider)
            slider->SetValue(slider->GetValue() + (type == kSliderPageUp ? -kRailStep : kRailStep), false);
        return true;
    }
    TSoundManager* sound = GetSoundManager();
    if (slider && sound) {
        const float value = slider->GetValue();
        if (effects) {
            sound->SetGroupVolume(kEffectsGroup, value);
            sound->SetGroupVolume(kDefaultGroup, value);
        } else {
            sound->SetGroupVolume(kMusicGroup, value);
        }
    }
    return true;
}

void TOptions::SaveVolumes()
{
    CPlayerProfile* profile = CPlayerProfile::Instance();
    if (!profile)
        return;
    const struct {
        const char* slider;
        const char* key;
    } volumes[] = {{kEffects, "soundlevel"}, {kMusic, "musiclevel"}};
    for (const auto& volume : volumes)
        if (TSlider* slider = WindowCast<TSlider>(FindChild(volume.slider, -1)))
            profile->SetUserInt(volume.key, int(std::trunc(slider->GetValue() * kFullLevel)));
}
