/*
 * The level-select map is a game window whose script buttons are the scenes. PostInit takes the
 * profile's solved scene names; SortScenes splits the scenes it opens into open and finished, and
 * a window spider shows the open scenes' buttons, hides the others and puts a "_done" marker
 * sprite at the centre of each finished one. Draw lays those markers over the base window's
 * drawing. The script function "NextLevel" reaches the newest registered select, which fades
 * towards the given script and sets the hints for the coming level.
 */
#include "game/windows/levelselect.h"

#include "core/graphics/display/drawspec.h"
#include "core/graphics/display/drawstate.h"
#include "core/graphics/sprites/sprite.h"
#include "core/graphics/textures/texture.h"
#include "core/script/luabinding.h"
#include "core/script/script.h"
#include "core/windows/script/scriptwidgets.h"
#include "core/windows/windowmanager.h"
#include "core/windows/windowscriptlink.h"
#include "core/windows/windowspider.h"
#include "game/shell/profile/gameprogress.h"
#include "game/shell/profile/playerprofile.h"
#include "game/windows/scriptglobal.h"

#include "lua.h"

#include <algorithm>

namespace {

// Scenes open from the start, after two solved scenes, after four.
constexpr int kOpenAtStart = 2;
// Counts of solved scenes at which two more scenes and then one more open: 3 solved gives 2 + 2 =
// 4 open, 4 or more give 5.
constexpr int kSecondRowAt = 2;
constexpr int kLastSceneAt = 4;
constexpr int kHintsPerLevel = 3;

// "NextLevel" reaches the newest living level select; an older one
// answers again once the newer has gone.
TScriptGlobalLenders<TLevelSelect> gLenders;

void NextLevelOfNewest(TString script)
{
    if (TLevelSelect* newest = gLenders.Newest())
        newest->NextLevel(script);
}

void BindNextLevel(bool bound)
{
    BindWindowScriptGlobal("NextLevel", bound ? &NextLevelOfNewest : nullptr);
}

bool Contains(const std::vector<std::string>& list, const std::string& name)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}

// Shows the buttons of open scenes, hides the others and puts a done
// marker where a finished scene's button was.
class CHideLockedLevels : public TWindowSpider {
public:
    CHideLockedLevels(const std::vector<std::string>& available, const std::vector<std::string>& finished,
                      TSprite& markers)
        : mAvailable(available), mFinished(finished), mMarkers(markers)
    {
    }

    bool Visit(TWindow* window) override
    {
        const std::string name = window->GetName().CStr();
        // Only script buttons with ".lua" in their name are scene buttons; any other window is
        // left as it is, and returning true lets the visit go on.
        if (!AsScriptWidget<TScriptButton>(window) || name.find(".lua") == std::string::npos)
            return true;
        const std::string key = TLevelSelect::SceneKey(name);
        if (Contains(mAvailable, key)) {
            window->SetFlags(window->GetFlags() & ~uint32_t(0xFE00));
            return true;
        }
        window->SetFlags(window->GetFlags() & ~uint32_t(kWindowVisible));
        if (!Contains(mFinished, key))
            return true;
        // Drops the name from its last dot: "maps/pub.lua" gives the marker texture
        // "maps/pub_done".
        const std::string picture = name.substr(0, name.rfind('.')) + "_done";
        std::shared_ptr<TSprite> marker = TSprite::Create(0, TTexture::Get(picture.c_str()));
        const TRect rect = window->GetRect();
        // The marker sits at the button's centre in integer steps: left 100 and right 201 give x
        // 150.
        marker->GetSpec().mMatrix.At(2, 0) = float(rect.left + (rect.right - rect.left) / 2);
        marker->GetSpec().mMatrix.At(2, 1) = float(rect.top + (rect.bottom - rect.top) / 2);
        mMarkers.AddChild(marker);
        return true;
    }

private:
    const std::vector<std::string>& mAvailable;
    const std::vector<std::string>& mFinished;
    TSprite& mMarkers;
};

} // namespace

TLevelSelect::TLevelSelect() : mMarkers(TSprite::Create(0, nullptr))
{
    gLenders.Add(this);
    BindNextLevel(true);
}

TLevelSelect::~TLevelSelect()
{
    if (gLenders.Remove(this))
        BindNextLevel(false);
}

TWindow* TLevelSelect::Create()
{
    return new TLevelSelect();
}

std::string TLevelSelect::SceneKey(const std::string& buttonName)
{
    std::string key = buttonName;
    // Drops at most two leading folders, then everything from the first dot: "a/b/c.lua" gives
    // "c", but "w/x/y/z.lua" gives "y/z".
    for (int i = 0; i < 2; ++i) {
        const size_t slash = key.find('/');
        if (slash != std::string::npos)
            key.erase(0, slash + 1);
    }
    const size_t dot = key.find('.');
    if (dot != std::string::npos)
        key.erase(dot);
    return key;
}

void TLevelSelect::SortScenes(const std::vector<std::string>& solved, std::vector<std::string>& available,
                              std::vector<std::string>& finished)
{
    available.clear();
    finished.clear();
    const int count = int(solved.size());
    // Every scene is open again once as many are solved as there are
    // scenes; a record from another version of the game may hold more
    // names, which must not lock the whole map.
    if (count >= int(kScenes.size())) {
        available.assign(kScenes.begin(), kScenes.end());
        return;
    }
    // Solved names beyond the open scenes do not count as finished; a scene among the open ones
    // goes to finished only when its key is in `solved`.
    int open = kOpenAtStart;
    if (count >= kSecondRowAt)
        open += 2;
    if (count >= kLastSceneAt)
        open += 1;
    for (int i = 0; i < open; ++i) {
        const std::string scene = kScenes[size_t(i)];
        (Contains(solved, scene) ? finished : available).push_back(scene);
    }
}

void TLevelSelect::PostInit(TWindowStyle& style)
{
    std::vector<std::string> solved;
    if (CPlayerProfile* profile = CPlayerProfile::Instance())
        solved = profile->GetProgress().GetSolved();
    std::vector<std::string> available;
    std::vector<std::string> finished;
    SortScenes(solved, available, finished);
    // The spider holds references to these locals and to the markers, so it must not outlive this
    // call.
    CHideLockedLevels spider(available, finished, *mMarkers);
    VisitChildren(spider);
    // TWindow's PostInit, not TGameWindow's, is called, so the map runs no CreateGUI and starts no
    // timer.
    TWindow::PostInit(style);
}

void TLevelSelect::Draw()
{
    // The base draws the animations and effects first, so the markers lie on top of them.
    TGameWindow::Draw();
    TDrawState* state = TDrawState::Peek();
    if (!state)
        return;
    EndDraw2dIfBegun block(state->Begin2d());
    mMarkers->Draw(TDrawSpec(), -1);
}

void TLevelSelect::NextLevel(TString script)
{
    SetNextLevelScript(script);
    // The fade-out carries this window's "solved" value along with the chosen script.
    FadeTransition(false, true);
    if (CPlayerProfile* profile = CPlayerProfile::Instance())
        profile->SetHints(kHintsPerLevel);
}

TString TLevelSelect::DescribeState() const
{
    return IsLevelBegun() ? "levelselect\nbegun 1\n" : "levelselect\nbegun 0\n";
}
