#include "game/scenes/hints.h"

#include "core/script/luabinding.h"
#include "core/script/message.h"
#include "core/script/script.h"
#include "core/windows/widgets/button.h"
#include "core/windows/widgets/text.h"
#include "core/windows/windowmanager.h"
#include "core/windows/windowscriptlink.h"
#include "game/shell/profile/playerprofile.h"
#include "game/windows/scriptglobal.h"

#include "lua.h"

#include <cstring>

namespace {

TScriptGlobalLenders<THints>& Counters()
{
    static TScriptGlobalLenders<THints> counters;
    return counters;
}

void ScriptShowHint()
{
    if (THints* newest = Counters().Newest())
        newest->ShowHint();
}

// Every living counter follows the player's count, whoever changed it:
// a counter made before a count changes (a failed attempt's star taken
// back as its scene goes after the new attempt's counter is made) shows
// the new count too.
void UpdateCounters()
{
    for (THints* counter : Counters().All())
        counter->UpdateCount();
}

void BindShowHint(bool bound)
{
    BindWindowScriptGlobal("ShowHint", bound ? &ScriptShowHint : nullptr);
}

// The n of a button named "hint<n>" (n in plain decimal); -1 for any
// other name.
int HintButtonNumber(const TString& name)
{
    const char* text = name.CStr();
    const int length = name.Length();
    constexpr int kPrefix = 4;
    if (length <= kPrefix || length > kPrefix + 6 || std::strncmp(text, "hint", kPrefix) != 0)
        return -1;
    if (text[kPrefix] == '0' && length > kPrefix + 1)
        return -1;
    int number = 0;
    for (int i = kPrefix; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        number = number * 10 + (text[i] - '0');
    }
    return number;
}

// Every hint button under `window` shows exactly when its number is below
// `count`: one button for each hint left.
void ShowHintButtons(TWindow& window, int count)
{
    for (TWindow* child : window.GetChildren()) {
        if (TButton* button = WindowCast<TButton>(child)) {
            const int number = HintButtonNumber(button->GetName());
            if (number >= 0) {
                const uint32_t flags = button->GetFlags() & ~uint32_t(kWindowVisible);
                button->SetFlags(number < count ? flags | kWindowVisible : flags);
            }
        }
        ShowHintButtons(*child, count);
    }
}

} // namespace

THints::THints()
{
    CPlayerProfile::SetHintsListener(&UpdateCounters);
}

THints::~THints()
{
    if (Counters().Remove(this))
        BindShowHint(false);
}

TWindow* THints::Create()
{
    return new THints();
}

void THints::Init(TWindowStyle& style)
{
    TWindow::Init(style);
    Counters().Add(this);
    BindShowHint(true);
}

void THints::PostInit(TWindowStyle& style)
{
    TWindow::PostInit(style);
    UpdateCount();
}

void THints::UpdateCount()
{
    CPlayerProfile* profile = CPlayerProfile::Instance();
    const int hints = profile ? profile->GetHints() : 0;
    if (TText* count = WindowCast<TText>(FindChild("numHints", -1)))
        count->SetText(TString::Format("%d", hints));
    ShowHintButtons(*this, hints);
}

void THints::ShowHint()
{
    CPlayerProfile* profile = CPlayerProfile::Instance();
    if (!profile || profile->GetHints() < 1)
        return;
    // The counters show the count left, and the spent hint's button goes.
    profile->SetHints(profile->GetHints() - 1);
    SendMessage(new TMessage(0, "ShowHint", nullptr));
}
