/*
 * Binds the script functions "SetupXSell" and "LaunchGameLink" to the newest cross-sell window
 * through a file-level pointer. It fills that window's script-made labels and links from the XML
 * description named by its style, hides what the description lacks, and opens links through the
 * platform. The constructor sets the pointer and the globals; the destructor clears both only
 * while it is still the bound window. Filling, hiding and centring all look children up by name,
 * so they act only on children that already exist when SetupXSell runs.
 */
#include "core/services/xsell/xsellwindow.h"

#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/platform/xmlnode.h"
#include "core/script/luabinding.h"
#include "core/script/script.h"
#include "core/windows/script/scriptwidgets.h"
#include "core/windows/windowmanager.h"
#include "core/windows/windowscriptlink.h"
#include "core/windows/windowstyle.h"

#include "lua.h"

namespace {

// The window the script functions act on: the last one made, null once it
// has gone.
TXSellWindow* gBound = nullptr;

// The children that are centred on their layout positions.
constexpr const char* kLogos[] = {"sitelogo", "corvantislogo", "gamesite"};

// Null when there is no window manager or it has no script link; the constructor and destructor
// then leave the script globals untouched.
lua_State* ScriptState()
{
    TWindowManager* manager = GetWindowManager();
    TWindowScriptLink* script = manager ? manager->GetScript() : nullptr;
    return script ? script->GetScript().GetState() : nullptr;
}

void SetupBound()
{
    if (gBound)
        gBound->SetupXSell();
}

void LaunchBound(int n)
{
    if (gBound)
        gBound->LaunchGameLink(n);
}

TString Numbered(const char* name, int n)
{
    return TString::Format("%s%d", name, n);
}

TScriptLabel* FindLabel(TWindow& window, const TString& name)
{
    return AsScriptWidget<TScriptLabel>(window.FindChild(name, -1));
}

} // namespace

TXSellWindow::TXSellWindow()
{
    // Set before binding so that a script call made at once already reaches this window; a window
    // made later takes the pointer over.
    gBound = this;
    if (lua_State* L = ScriptState()) {
        PushLuaFunction(L, &SetupBound);
        SetLuaGlobal(L, "SetupXSell");
        PushLuaFunction(L, &LaunchBound);
        SetLuaGlobal(L, "LaunchGameLink");
    }
}

TXSellWindow::~TXSellWindow()
{
    // An older window destroyed after a newer one was made must not unbind the functions that now
    // act on the newer window.
    if (gBound != this)
        return;
    gBound = nullptr;
    // A script that calls them later gets nil rather than a dead window.
    if (lua_State* L = ScriptState()) {
        lua_pushnil(L);
        SetLuaGlobal(L, "SetupXSell");
        lua_pushnil(L);
        SetLuaGlobal(L, "LaunchGameLink");
    }
}

TWindow* TXSellWindow::Create()
{
    return new TXSellWindow();
}

void TXSellWindow::Init(TWindowStyle& style)
{
    TWindow::Init(style);
    mConfigPath = style.GetString("config", mConfigPath);
    mAutoExpand = style.GetBool("autoexpand", false);
}

// Returns false only when the file has no "xsell" root, with games left at 0; description labels
// the script did not make are skipped, but each game's link is still stored.
bool TXSellWindow::FillFromDescription(int& games)
{
    games = 0;
    TXmlNode document;
    document.ParseFile(mConfigPath.CStr());
    TXmlNode* root = document.FindChild("xsell");
    if (!root)
        return false;
    for (size_t i = 0; i < root->GetChildCount(); ++i) {
        TXmlNode* node = root->GetChild(i);
        if (node->GetName() != TString("gameinfo"))
            continue;
        // Room for seven games; further entries are left out.
        if (games == kGameLinks) {
            LogMessage("TXSellWindow::SetupXSell: '%s' lists more than %d games; the rest are left out",
                       LoggedText(mConfigPath).CStr(), kGameLinks);
            break;
        }
        ++games;
        // The link's anchor id "xsellbuttonN" carries the same N as the description label and the
        // button child, so one number ties a game's text, link and button together.
        if (TScriptLabel* text = FindLabel(*this, Numbered("descrip", games))) {
            TString label = node->GetAttribute("description");
            const TString linkText = node->GetAttribute("linktext");
            if (linkText.Length() > 0) {
                label += " <u><font color=\"003cff\"><a id='";
                label += Numbered("xsellbutton", games);
                label += "'>";
                label += linkText;
                label += "</a></font></u>";
            }
            text->SetLabel(label);
        }
        mGameLinks[static_cast<size_t>(games - 1)] = node->GetAttribute("link");
    }
    // Without a site link the "gamesite" logo is hidden and mSiteLink keeps its previous value,
    // which link 0 then opens.
    if (TXmlNode* site = root->FindChild("sitelink"))
        mSiteLink = site->GetAttribute("link");
    else
        Hide("gamesite");
    if (TXmlNode* centre = root->FindChild("centertext")) {
        if (TScriptLabel* text = FindLabel(*this, "centertext1"))
            text->SetLabel(centre->GetAttribute("text1"));
        if (TScriptLabel* text = FindLabel(*this, "centertext2"))
            text->SetLabel(centre->GetAttribute("text2"));
    }
    return true;
}

void TXSellWindow::SetupXSell()
{
    int games = 0;
    if (!FillFromDescription(games))
        LogMessage("TXSellWindow::SetupXSell: '%s' holds no cross-sell description",
                   LoggedText(mConfigPath).CStr());
    // With three games listed, texts and buttons 4 to 8 are hidden; when nothing could be read,
    // all eight of each.
    for (int n = games + 1; n <= kDescriptionTexts; ++n) {
        Hide(Numbered("descrip", n));
        Hide(Numbered("xsellbutton", n));
    }
    // The layout gives each button's centre; it is moved there once, so a
    // second call does not shift it again.
    if (mPlaced)
        return;
    mPlaced = true;
    for (int n = 1; n <= kGameLinks; ++n)
        CentreOnLayout(FindChild(Numbered("xsellbutton", n), -1));
    for (const char* name : kLogos)
        CentreOnLayout(FindChild(name, -1));
}

void TXSellWindow::Hide(const TString& name)
{
    if (TWindow* window = FindChild(name, -1))
        window->SetFlags(window->GetFlags() & ~kWindowVisible);
}

void TXSellWindow::CentreOnLayout(TWindow* window)
{
    if (!window)
        return;
    // The child starts with its top-left at the layout's centre point; subtracting half its width
    // and height puts its centre there, so a 100 by 40 button at (300, 200) moves to (250, 180).
    // With "autoexpand" both corners are first turned into the parent's coordinates.
    const TRect rect = window->GetScreenRect();
    TPoint topLeft{rect.left, rect.top};
    TPoint bottomRight{rect.right, rect.bottom};
    if (mAutoExpand && window->GetParent()) {
        window->GetParent()->ScreenToLocal(topLeft);
        window->GetParent()->ScreenToLocal(bottomRight);
    }
    window->MoveTo(topLeft.x - (bottomRight.x - topLeft.x) / 2, topLeft.y - (bottomRight.y - topLeft.y) / 2);
}

void TXSellWindow::LaunchGameLink(int n)
{
    // Index 0 is the site link and 1 to kGameLinks map to slots 0 to 6, so 3 opens mGameLinks[2];
    // without a platform instance nothing opens.
    if (n < 0 || n > kGameLinks) {
        LogMessage("TXSellWindow::LaunchGameLink: there is no link %d", n);
        return;
    }
    const TString& link = n == 0 ? mSiteLink : mGameLinks[static_cast<size_t>(n - 1)];
    if (TPlatform* platform = TPlatform::GetInstance())
        platform->OpenUrl(link);
}

void InstallXSellWindow()
{
    TWindowManager::AddBoundWindowType("XSellWindow", &TXSellWindow::Create);
}
