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

void BindShowHint(bool bound)
{
    BindWindowScriptGlobal("ShowHint", bound ? &ScriptShowHint : nullptr);
}

} // namespace

THints::THints() = default;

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
    if (TText* count = WindowCast<TText>(FindChild("numHints", -1)))
        count->SetText(TString::Format("%d", profile ? profile->GetHints() : 0));
}

void THints::ShowHint()
{
    CPlayerProfile* profile = CPlayerProfile::Instance();
    if (!profile || profile->GetHints() < 1)
        return;
    const int left = profile->GetHints() - 1;
    profile->SetHints(left);
    SendMessage(new TMessage(0, "ShowHint", nullptr));
    if (TButton* button = WindowCast<TButton>(FindChild(TString::Format("hint%d", left), -1)))
        button->SetFlags(button->GetFlags() & ~uint32_t(kWindowVisible));
    UpdateCount();
}
