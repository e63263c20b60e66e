/*
 * Shows the player's collected key items: the refresh animation started in Init calls OnAnimate,
 * which rebuilds the "list" text from ListText and sets it white on each tick.
 */
#include "game/scenes/journal/inventorywindow.h"

#include "core/windows/widgets/text.h"
#include "game/shell/profile/gameprogress.h"
#include "game/shell/profile/playerprofile.h"

TWindow* CInventoryWindow::Create()
{
    return new CInventoryWindow();
}

void CInventoryWindow::Init(TWindowStyle& style)
{
    StartAnimation(kRefreshMs, true, true, false);
}

TString CInventoryWindow::ListText()
{
    TString text("");
    CPlayerProfile* profile = CPlayerProfile::Instance();
    if (!profile)
        return text;
    // Each item is added after a newline, so items A and B give a newline, A, a newline, B; with
    // no profile or no items the text stays empty.
    for (const auto& [item, texture] : profile->GetProgress().GetKeyItems())
        text = TString::Format("%s\n%s", text.CStr(), item.c_str());
    return text;
}

bool CInventoryWindow::OnAnimate()
{
    if (TText* list = WindowCast<TText>(FindChild("list", -1))) {
        list->SetText(ListText());
        list->SetColor(TColor(1.0f, 1.0f, 1.0f, 1.0f));
    }
    return true;
}
