#pragma once
// "XSellWindow": a plain window whose script-built children are filled
// from a description of other games ("xsell/xsell.xml"): each game's text
// with an optional underlined link text, its web link, the publisher's
// site link and two centred texts. Its script calls "SetupXSell" to fill
// the children and "LaunchGameLink" (0 the site, 1 to 7 a game) to open a
// link in the browser; both are bound to the last window made, and unbound
// when that window goes. Links go through the platform's URL opener, which
// opens http and https links only. Main thread only.

#include "core/platform/tstring.h"
#include "core/windows/window.h"

#include <array>

class TXSellWindow : public TWindow {
public:
    static constexpr int kGameLinks = 7;
    // Description texts the script may provide ("descrip1" to "descrip8").
    static constexpr int kDescriptionTexts = 8;

    TXSellWindow();
    ~TXSellWindow() override;
    TXSellWindow(const TXSellWindow&) = delete;
    TXSellWindow& operator=(const TXSellWindow&) = delete;

    static TWindow* Create();
    static WindowFactory GetFactory() { return &TXSellWindow::Create; }
    TString GetClassName() const override { return "TXSellWindow"; }
    bool IsKindOf(WindowFactory id) const override { return id == GetFactory() || TWindow::IsKindOf(id); }

    // "config" (the description's path) and "autoexpand" (the children's
    // screen positions are turned into their parents').
    void Init(TWindowStyle& style) override;

    // Fills the texts and links from the description, hides the texts and
    // buttons of games it does not have (all of them when it cannot be
    // read), and centres the buttons and logos on their layout positions
    // (once: later calls leave them where they are).
    void SetupXSell();
    // Opens link `n` (0 the site, 1 to 7 a game); any other `n` is refused
    // with a log line.
    void LaunchGameLink(int n);

    const TString& GetGameLink(int n) const { return mGameLinks[static_cast<size_t>(n - 1)]; }
    const TString& GetSiteLink() const { return mSiteLink; }

private:
    bool FillFromDescription(int& games);
    void Hide(const TString& name);
    void CentreOnLayout(TWindow* window);

    std::array<TString, kGameLinks> mGameLinks;
    TString mSiteLink;
    TString mConfigPath{"xsell/xsell.xml"};
    bool mAutoExpand = false;
    bool mPlaced = false;
};

// Makes "XSellWindow" a type of every window script the manager binds.
void InstallXSellWindow();
