#pragma once
// The hidden-object HUD ("HiddenGUI"): the list of the names still to find,
// with counts for names that occur several times and grey entries for the
// names done, and the prints panel ("printsPanel" with "print1".."print5")
// that slides in for three seconds when a fingerprint is found, the new
// print blinking. Made by "scripts/hiddenGUI.lua". Main thread only.

#include "core/windows/window.h"
#include "game/scenes/pickablescene.h"

#include <cstdint>

class CHiddenObjectGameGUI : public TWindow {
public:
    static constexpr int kListLeft = 25;
    static constexpr int kListTop = 125;
    static constexpr int kLineHeight = 20;
    static constexpr uint32_t kPanelMs = 3000;
    // How long the prints panel takes to slide in, and out; how long the
    // new print is on, and off, while it blinks; the last part of the
    // panel's time, in which the print stays on.
    static constexpr uint32_t kPanelSlideMs = 500;
    static constexpr uint32_t kPrintBlinkMs = 250;
    static constexpr uint32_t kPrintSteadyMs = 1000;
    static constexpr int kPrintBonus = 30;

    static TWindow* Create();
    static WindowFactory GetFactory() { return &CHiddenObjectGameGUI::Create; }
    TString GetClassName() const override { return "CHiddenObjectGameGUI"; }
    bool IsKindOf(WindowFactory id) const override { return id == GetFactory() || TWindow::IsKindOf(id); }

    // Hides the panel and the prints; no fitting.
    void PostInit(TWindowStyle& style) override;
    void Draw() override;
    // A click on a list entry shows that object's silhouette, or hides it
    // when it shows already.
    bool OnMouseDown(const TPoint& point) override;

    void SetChildShown(const TString& name, bool shown);
    // The list anew from the scene's objects, front to back.
    void RefreshItemList(const CPickableScene::TObjects& objects);
    // A fingerprint was found: the panel slides in and its print blinks.
    void ShowPrint(const TString& name);
    void ShowPrint(const TString& name, uint32_t now);
    // The panel at `now`: where its slide has come to, and the blink.
    void AnimatePrintsPanel(uint32_t now);

    TWindow* GetPanel() const { return mPanel; }
    TWindow* GetBlinkingPrint() const { return mBlinkingPrint; }
    uint32_t GetPanelHideTime() const { return mPanelHideTime; }
    // The panel slides or its print blinks: both move only as the HUD is
    // drawn.
    bool IsAnimating() const { return mPanelHideTime != 0 || mBlinkingPrint != nullptr; }

private:
    void ClearItemTexts();
    void BuildItemList(const CPickableScene::TObjects& objects);
    void PlacePanel();

    int mPanelHomeX = 0;
    int mPanelOffset = 0;
    uint32_t mPanelHideTime = 0;
    TWindow* mPanel = nullptr;
    TWindow* mBlinkingPrint = nullptr;
};
