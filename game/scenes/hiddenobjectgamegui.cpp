/*
 * Runs the hidden-object HUD. BuildItemList turns the scene's objects into one text line per
 * display name, and ShowPrint starts the prints panel. Each Draw then passes the timer's clock to
 * AnimatePrintsPanel, which slides the panel and blinks the new print. Those two share the panel
 * state: mPanelHideTime (0 while idle), mPanelOffset (which PlacePanel subtracts from the home X
 * taken in PostInit) and mBlinkingPrint. A click on a list line shows or drops the matching
 * silhouette, and PostInit must run before ShowPrint so the panel and its home X are known.
 */
#include "game/scenes/hiddenobjectgamegui.h"

#include "core/platform/platform.h"
#include "core/windows/text/textmarkup.h"
#include "core/windows/widgets/text.h"
#include "core/windows/windowmanager.h"
#include "game/scenes/scenenames.h"
#include "game/scenes/silhouette.h"
#include "game/windows/timer.h"

#include <algorithm>
#include <vector>

TWindow* CHiddenObjectGameGUI::Create()
{
    return new CHiddenObjectGameGUI();
}

void CHiddenObjectGameGUI::PostInit(TWindowStyle& style)
{
    // Everything on the panel starts hidden; ShowPrint reveals the panel, and a print becomes
    // visible only through the blink.
    for (const char* name : {"printsPanel", "print1", "print2", "print3", "print4", "print5"})
        SetChildShown(name, false);
    mPanel = FindChild("printsPanel", -1);
    // The home X is read after layout; without a panel it stays 0 and every panel step is skipped.
    mPanelHomeX = mPanel ? mPanel->GetRect().left : 0;
    mBlinkingPrint = nullptr;
}

void CHiddenObjectGameGUI::SetChildShown(const TString& name, bool shown)
{
    // A name with no child is ignored, and only the visible flag changes while the other flags are
    // kept.
    if (TWindow* child = FindChild(name, -1))
        child->SetFlags(shown ? child->GetFlags() | kWindowVisible
                              : child->GetFlags() & ~uint32_t(kWindowVisible));
}

void CHiddenObjectGameGUI::ClearItemTexts()
{
    // The text children are gathered first so the child list is not changed while it is walked;
    // every TText child goes, whether it came from the list or not.
    std::vector<TWindow*> texts;
    for (TWindow* child : GetChildren())
        if (WindowCast<TText>(child))
            texts.push_back(child);
    for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
        RemoveChild(*it);
        delete *it;
    }
}

void CHiddenObjectGameGUI::BuildItemList(const CPickableScene::TObjects& objects)
{
    struct TEntry {
        const CPickableObject* object;
        int count;
    };
    std::vector<TEntry> entries;
    for (const auto& object : objects) {
        // Hints and fingerprints are found in the scene but never listed.
        if (dynamic_cast<const CHintObject*>(object.get()) || dynamic_cast<const CBonusObject*>(object.get()))
            continue;
        // Objects that share a display name make one entry: for three "Cup" objects with one
        // found, the entry's count is 2 and the line reads "Cup (2)".
        TEntry* same = nullptr;
        for (TEntry& entry : entries)
            if (entry.object->GetDisplayName() == object->GetDisplayName())
                same = &entry;
        // The first object of a name stays the entry's representative, and the count holds only
        // the unfound ones.
        if (!same)
            entries.push_back({object.get(), object->IsFound() ? 0 : 1});
        else if (!object->IsFound())
            ++same->count;
    }
    int y = kListTop;
    for (const TEntry& entry : entries) {
        const TString& name = entry.object->GetDisplayName();
        TString text = entry.count > 1 ? TString::Format("%s (%d)", name.CStr(), entry.count) : name;
        // The text is cut from the requirement marker on, so the marker never shows.
        const int marker = text.Find(kRequirementMarker);
        if (marker >= 0)
            text.Erase(unsigned(marker));
        // Grey only when the representative is found and the count is 0, that is, when every
        // object of that name is found.
        const bool done = entry.object->IsFound() && entry.count == 0;
        auto* line = new TText(false);
        // Names are shown as they stand, never read as markup.
        line->Setup(EscapeTextMarkup(text), 100, kLineHeight, 1, "fonts/clarendon.mvec", 16,
                    done ? TColor(0.5f, 0.5f, 0.5f, 1.0f) : TColor(1.0f, 1.0f, 1.0f, 1.0f));
        line->MoveTo(kListLeft, y);
        // The line keeps the uncut display name; OnMouseDown hands it to the silhouette as the
        // image name.
        line->SetName(name);
        if (!AddChild(line, true))
            delete line;
        // Lines stack downward: the third entry sits at 125 + 2 × 20 = 165.
        y += kLineHeight;
    }
    if (TWindowManager* manager = GetWindowManager())
        manager->Invalidate();
}

void CHiddenObjectGameGUI::RefreshItemList(const CPickableScene::TObjects& objects)
{
    ClearItemTexts();
    BuildItemList(objects);
}

void CHiddenObjectGameGUI::PlacePanel()
{
    if (mPanel)
        mPanel->MoveTo(mPanelHomeX - mPanelOffset, mPanel->GetRect().top);
}

void CHiddenObjectGameGUI::ShowPrint(const TString& name)
{
    ShowPrint(name, GetTimer());
}

void CHiddenObjectGameGUI::ShowPrint(const TString& name, uint32_t now)
{
    if (mPanel) {
        mPanel->SetFlags(mPanel->GetFlags() | kWindowVisible);
        // The panel starts one full width left of home; with width 200 and home X 600 it is placed
        // at 400.
        mPanelOffset = mPanel->GetRect().right - mPanel->GetRect().left;
        PlacePanel();
    }
    // 0 means "not showing".
    mPanelHideTime = now + kPanelMs ? now + kPanelMs : 1;
    // A print still blinking from an earlier find is left on before the new one takes its place.
    if (mBlinkingPrint)
        mBlinkingPrint->SetFlags(mBlinkingPrint->GetFlags() | kWindowVisible);
    mBlinkingPrint = FindChild(name, -1);
    TWindowManager* manager = GetWindowManager();
    TWindow* root = manager ? manager->GetRoot() : nullptr;
    // Each found print also gives the root's Timer a bonus of kPrintBonus.
    if (TTimer* timer = root ? WindowCast<TTimer>(root->FindChild("Timer", -1)) : nullptr)
        timer->AddBonus(kPrintBonus);
}

void CHiddenObjectGameGUI::AnimatePrintsPanel(uint32_t now)
{
    if (mPanelHideTime == 0)
        return;
    // Slide and blink follow the clock, not the count of draws: the HUD is
    // drawn with the game's ticks, less often behind other windows, and on
    // every frame while anything moves.
    const bool showing = int32_t(mPanelHideTime - now) > 0;
    // left is capped at kPanelMs and is 0 once the time is up; shown is the time since ShowPrint.
    const uint32_t left = showing ? std::min(mPanelHideTime - now, kPanelMs) : 0;
    const uint32_t shown = kPanelMs - left;
    if (showing) {
        // In over the first half second, out over the last.
        const int width = mPanel ? mPanel->GetRect().right - mPanel->GetRect().left : 0;
        uint32_t out = 0; // of kPanelSlideMs: 0 in, kPanelSlideMs out
        if (shown < kPanelSlideMs)
            out = kPanelSlideMs - shown;
        else if (left < kPanelSlideMs)
            out = kPanelSlideMs - left;
        // With width 200: at shown 200, out is 300 and the offset is 200 × 300 / 500 = 120. From
        // shown 500 until left drops below 500 the offset is 0, and at left 100 it is 200 × 400 /
        // 500 = 160. The 64-bit product keeps width × out from overflowing.
        mPanelOffset = std::max(0, int(int64_t(width) * out / kPanelSlideMs));
        PlacePanel();
    } else {
        // Time is up: the panel hides and mPanelHideTime returns to 0; with the print released
        // below, IsAnimating turns false.
        if (mPanel)
            mPanel->SetFlags(mPanel->GetFlags() & ~uint32_t(kWindowVisible));
        mPanelHideTime = 0;
    }
    if (mBlinkingPrint) {
        // The new print blinks until the last second, then stays.
        const bool blinking = left >= kPrintSteadyMs;
        const uint32_t others = mBlinkingPrint->GetFlags() & ~uint32_t(kWindowVisible);
        // While blinking, the print is on for even 250 ms steps: shown 600 gives step 2 (on) and
        // shown 300 gives step 1 (off). In the last second, or once the time is up, it stays on
        // and is released.
        const bool on = !blinking || (shown / kPrintBlinkMs) % 2 == 0;
        mBlinkingPrint->SetFlags(on ? others | kWindowVisible : others);
        if (!blinking)
            mBlinkingPrint = nullptr;
    }
}

void CHiddenObjectGameGUI::Draw()
{
    // The animation follows the timer's clock, sampled at each draw.
    AnimatePrintsPanel(GetTimer());
}

namespace {

TSilhouette* FindSilhouette(TWindow* root)
{
    // The silhouette is looked up by name anywhere under the root window.
    return root ? WindowCast<TSilhouette>(root->FindChild("Silhouette", -1)) : nullptr;
}

} // namespace

bool CHiddenObjectGameGUI::OnMouseDown(const TPoint& point)
{
    TWindow* hit = nullptr;
    for (TWindow* child : GetChildren()) {
        const TRect r = child->GetRect();
        // Only the first TText whose rectangle strictly contains the point counts; a click on its
        // edge misses.
        if (WindowCast<TText>(child) && r.left < point.x && point.x < r.right && r.top < point.y &&
            point.y < r.bottom) {
            hit = child;
            break;
        }
    }
    if (!hit)
        return false;
    TWindowManager* manager = GetWindowManager();
    TWindow* root = manager ? manager->GetRoot() : nullptr;
    TSilhouette* silhouette = FindSilhouette(root);
    // With no silhouette yet, its script is run and the search repeated; if there is still none,
    // the click is taken but does nothing.
    if (!silhouette && manager) {
        manager->DoScriptString(this, "ReadFile('scripts/silhouette.lua')");
        silhouette = FindSilhouette(root);
    }
    if (!silhouette)
        return true;
    // A second click on the line whose image already shows takes the silhouette off its parent and
    // deletes it later; a click on any other line swaps its image.
    if (silhouette->GetImageName() == hit->GetName()) {
        if (TWindow* parent = silhouette->GetParent())
            parent->RemoveChild(silhouette);
        manager->DeleteWindowLater(silhouette);
    } else {
        silhouette->SetImage(hit->GetName());
    }
    return true;
}
