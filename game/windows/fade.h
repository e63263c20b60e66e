#pragma once
// Every change of scene goes through a fade: a full-screen picture
// ("backgrounds/credits", an image window at (0, 0) of 800 x 600 that the
// fade draws itself) fades in over the screen while the sound fades
// out, the screens below close, the next script opens in a fresh
// "GameModalWindow", and the picture fades out again over the new scene.
// A fade runs in its own modal window, "fadeModalWindow", built by
// "scripts/fade.lua", which creates the CFade "fadeLogic" and names the
// modal window "fadeDialog" (the end of either half pops it).
//
// The fade position runs from 0 (picture transparent) to 256 (opaque) in
// steps of 4096/950 every 16 ms: 60 ticks. Picture alpha and master volume
// follow it, clamped to 0..1, and the player's mute holds throughout. The
// end of a fade-out stops every game sound and opens its target; the
// target "level/level.lua" first records the solved scene and sends the
// player to the office boards after the second and the fourth.
//
// A board is due from the moment the scene before it is recorded (the
// journal page records it when it opens, before its fade) until the
// player leaves the board for the map. The progress record keeps it, so a
// session that ends in between (a quit, SIGTERM, the main menu) finds the
// board on its next way to the map, Continue included.
//
// Main thread only; the ticks run on the fade's modal window's clock.

#include "core/platform/tstring.h"
#include "core/windows/window.h"

#include <memory>
#include <string>

class CGameProgress;
class TImage;

class CFade : public TWindow {
public:
    static constexpr float kFull = 256.0f;
    static constexpr float kStep = 4096.0f / 950.0f;
    static constexpr int kTickMs = 16;
    static constexpr const char* kPicture = "backgrounds/credits";
    // The picture covers this rectangle from the top left, whatever the
    // fade window's own size.
    static constexpr int kOverlayWidth = 800;
    static constexpr int kOverlayHeight = 600;
    static constexpr const char* kLevelMap = "level/level.lua";
    static constexpr const char* kOffice = "find/office/office.lua";
    static constexpr const char* kOfficeBoards1 = "find/off_boards1/off_boards1.lua";
    static constexpr const char* kOfficeBoards2 = "find/off_boards1/off_boards2.lua";

    CFade();
    ~CFade() override;

    static TWindow* Create();
    static WindowFactory GetFactory() { return &CFade::Create; }
    TString GetClassName() const override { return "CFade"; }
    bool IsKindOf(WindowFactory id) const override { return id == GetFactory() || TWindow::IsKindOf(id); }

    // Base Init, focus of its modal window, then a fade-out to nothing.
    void Init(TWindowStyle& style) override;
    void Draw() override;
    bool OnAnimate() override;

    void StartFadeIn();
    void StartFadeOut(const std::string& target, const std::string& solved);

    // Adds `scene` to the solved scenes; the scene that makes them two or
    // four makes the first or the second board due. The caller saves.
    static void RecordSolved(CGameProgress& progress, const std::string& scene);

    // Opens a fade modal window from "scripts/fade.lua" and answers its
    // "fadeLogic"; null (logged) when the script made none or the stack has
    // no room for it.
    static CFade* Open();
    // True while a fade-out that Open made runs towards a target in the
    // top modal window: the scene is being left already.
    static bool IsLeaving();
    // The scene fades out towards `target` with `solved` (see OpenTarget)
    // in a new fade, unless it is being left already: that fade leads on
    // alone, so any number of calls before it ends change the scene once.
    // A fade-in under way is covered by the new fade. False when no fade
    // leads on.
    static bool FadeOut(const std::string& target, const std::string& solved);
    // The scene fades in, unless a fade that Open made runs in the top
    // modal window already.
    static void FadeIn();
    // The end of a fade-out: the modal windows above the bottom one close
    // and `target` opens in a new "GameModalWindow", which becomes the
    // player's "Level" (not the office). "level/level.lua" is resolved
    // with `solved` first: the scene is recorded, the second and fourth
    // scene lead to their board, and otherwise a board still due comes
    // before the map. The resolved target.
    static std::string OpenTarget(std::string target, const std::string& solved);
    // The script the last OpenTarget opened (as resolved): the level the
    // player is in. Empty before the first.
    static const std::string& GetOpenedTarget();

    float GetLevel() const { return mLevel; }
    bool IsFadingIn() const { return mFadingIn; }
    // The picture, an image window kept out of the window tree that the
    // fade draws itself; its alpha follows the level.
    const TImage& GetOverlay() const { return *mOverlay; }
    const std::string& GetTarget() const { return mTarget; }

private:
    void Begin(float level, bool fadingIn);
    // The fade that Open made running in the top modal window; null when
    // none.
    static const CFade* RunningOnTop();
    // level / 256, clamped to 0..1.
    float LevelAlpha() const;

    std::string mSolved;
    std::string mTarget;
    std::unique_ptr<TImage> mOverlay;
    float mLevel = 0.0f;
    bool mFadingIn = true;
    // From the start of a half to its end.
    bool mRunning = false;
};
