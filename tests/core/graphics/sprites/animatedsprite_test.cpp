// Animated sprites on a headless platform with a fake clock: their scripts
// run on the platform's frame tasks, one due pass per step of the clock.
// Every animation here uses a 48 x 16 sheet of three 16 x 16 frames.

#include "core/graphics/sprites/animatedsprite.h"

#include "core/platform/clock.h"
#include "core/platform/task.h"
#include "core/script/script.h"
#include "tests/core/graphics/platformtestsupport.h"

#include "spritetestsupport.h"
#include "tests/core/script/hostilescripts.h"

#include "lua.h"

namespace {

using hmtest::QuadExtent;

// Fixture: a platform test named "animsprites" whose files hold one 48 x 16 sheet and the
// description "anim/three", which has no script element. Tests build sprites through Sprite and
// move their scripts on through Pass.
class AnimatedSprites : public hmtest::PlatformTest {
protected:
    AnimatedSprites() : PlatformTest("animsprites") {}
    void SetUp() override
    {
        PlatformTest::SetUp();
        // After the platform: its start-up builds the file map afresh.
        mFiles = std::make_unique<hmtest::TSpriteFiles>();
        // The sheet is 48 wide so that three 16-wide frames at x 0, 16 and 32 fit side by side.
        // Every pixel gets the same value, so draws can be told apart only by their coordinates.
        mFiles->PutSheet("anim/sheet.png", 48, 16, [](int, int) { return 0xFFFFFFFFu; });
        // With a null script the description has no script element, so the reader supplies the
        // default script that the first test traces.
        Describe("anim/three", nullptr);
    }
    void TearDown() override
    {
        // The files go before the platform tears down, the reverse of the order SetUp builds them
        // in.
        mFiles.reset();
        PlatformTest::TearDown();
    }

    // Three frames with registration (8, 8); `script` in the "luascript"
    // attribute (null: none, the default script).
    void Describe(const std::string& name, const char* script)
    {
        std::string text = R"(<sequence name="test"><img name="sheet.png"/><framelist>)";
        // Frame i covers x 16 * i to 16 * i + 16: frame 0 is 0..16, frame 1 is 16..32 and frame 2
        // is 32..48 of the sheet.
        for (int i = 0; i < 3; ++i)
            text += "<frame x=\"" + std::to_string(16 * i) + R"(" y="0" w="16" h="16" regx="8" regy="8"/>)";
        text += "</framelist>";
        // The script is placed inside a double-quoted attribute, so it cannot contain a double
        // quote itself. The scripts in these tests use single quotes.
        if (script)
            text += std::string(R"(<script luascript=")") + script + R"("/>)";
        // The file is stored with ".xml" appended, while Sprite asks for the bare name. The
        // texture lookup finds it by the name plus the extension.
        mFiles->PutText(name + ".xml", text + "</sequence>");
    }
    std::shared_ptr<TAnimatedSprite> Sprite(const std::string& name)
    {
        // Layer 0. The layer decides the drawing order among a parent's children, as the
        // negative-layer test shows.
        auto sprite = TAnimatedSprite::Create(0);
        auto texture = TAnimatedTexture::Get(name.c_str());
        // EXPECT rather than ASSERT, so the helper can still return. A missing texture fails the
        // test, and the sprite is given a null texture.
        EXPECT_TRUE(texture) << name;
        sprite->SetTexture(texture);
        return sprite;
    }
    // Moves the platform time on and runs a due pass of the frame tasks.
    void Pass(uint32_t ms)
    {
        mClock.Advance(ms);
        // Pass(0) still runs a pass. The first step of the default-script test uses it to see the
        // state right after Play.
        RunTasks(*mPlatform->GetFrameTaskList(), kTaskPassDue);
    }

    // Held by pointer so that SetUp can build it after the platform starts and TearDown can drop
    // it before the platform ends.
    std::unique_ptr<hmtest::TSpriteFiles> mFiles;
    // Records each draw call. The tests read mDraws to check where quads land and which sheet
    // coordinates they use.
    hmtest::TFakeTextureDevice mDevice;
};

TEST_F(AnimatedSprites, TheDefaultScriptShowsEachFrameSixtyMilliseconds)
{
    const TString searchPath = GetScriptSearchPath();
    auto sprite = Sprite("anim/three");
    sprite->Play("DoAnim");
    struct Step {
        uint32_t advance;
        int frame;
        bool playing;
    };
    // The clock totals are 0, 59, 60, 120, 179 and 180. Frame 0 shows until 60 and frame 1 until
    // 120. Frame 2 stays until the script ends at 180; the sprite then stops playing but keeps
    // frame 2.
    const Step steps[] = {{0, 0, true},  {59, 0, true}, {1, 1, true},
                          {60, 2, true}, {59, 2, true}, {1, 2, false}};
    for (const Step& step : steps) {
        Pass(step.advance);
        // Streaming the clock's time identifies which step failed.
        EXPECT_EQ(sprite->GetFrame(), step.frame) << mClock.NowMs();
        EXPECT_EQ(sprite->IsPlaying(0), step.playing) << mClock.NowMs();
    }
    EXPECT_EQ(GetScriptSearchPath(), searchPath) << "the animation's path stays in its own state";
    // Again from the start, on the same state.
    sprite->Play("DoAnim");
    // Play starts over synchronously: frame 0 is back without any Pass.
    EXPECT_EQ(sprite->GetFrame(), 0);
    EXPECT_TRUE(sprite->IsPlaying(0));
}

TEST_F(AnimatedSprites, PausingAParentReachesEveryAnimatedChildOnlyWhenItPlaysItself)
{
    // delay(60) followed by an endless frames loop, so a playing sprite never stops on its own.
    Describe("anim/loop", "function DoAnim() delay(60); while true do frames{1,2,3} end end");
    auto parent = Sprite("anim/loop");
    auto child = Sprite("anim/loop");
    auto grandchild = Sprite("anim/loop");
    parent->AddChild(child);
    child->AddChild(grandchild);
    child->Play("DoAnim");
    grandchild->Play("DoAnim");

    // The parent has no animation yet, so this pause does not reach its descendants.
    parent->Pause(true, -1);
    // After 60 ms the grandchild has moved from frame 0 to 1, which shows the pause passed it by.
    Pass(60);
    EXPECT_EQ(grandchild->GetFrame(), 1) << "a parent without an animation passes nothing on";
    EXPECT_FALSE(parent->IsPlaying(0));
    EXPECT_TRUE(parent->IsPlaying(1));
    EXPECT_TRUE(parent->IsPlaying(-1));

    parent->Play("DoAnim");
    // Now that the parent plays, the same call pauses the parent, the child and the grandchild.
    parent->Pause(true, -1);
    // For 500 ms none of them moves: the parent stays at 0, and the child and grandchild stay at
    // 1.
    Pass(500);
    EXPECT_EQ(parent->GetFrame(), 0);
    EXPECT_EQ(child->GetFrame(), 1);
    EXPECT_EQ(grandchild->GetFrame(), 1);
    EXPECT_TRUE(grandchild->IsPlaying(0)) << "paused is still under way";

    parent->Pause(false, -1);
    // One millisecond after the unpause, each sprite steps once: the parent from 0 to 1, the child
    // and grandchild from 1 to 2.
    Pass(1);
    EXPECT_EQ(parent->GetFrame(), 1);
    EXPECT_EQ(child->GetFrame(), 2);
    EXPECT_EQ(grandchild->GetFrame(), 2);
    Pass(60);
    // The next step comes 60 ms later. The while loop starts frames{1,2,3} again, so frame 2 is
    // followed by frame 0.
    EXPECT_EQ(grandchild->GetFrame(), 0) << "the script's own delay again";
}

TEST_F(AnimatedSprites, AWaitWithoutADelaySleepsUntilPausedFalse)
{
    Describe("anim/wait", "function DoAnim() SetCurrentFrame(1); WaitLuaNextFrame(); SetCurrentFrame(2) end");
    auto sprite = Sprite("anim/wait");
    sprite->Play("DoAnim");
    // Five seconds pass without ending the wait, so a plain WaitLuaNextFrame does not end by time.
    Pass(5000);
    EXPECT_EQ(sprite->GetFrame(), 1);
    EXPECT_TRUE(sprite->IsPlaying(0));
    // Pause(false, 0) ends the wait. The next pass runs the rest of the script, which sets frame 2
    // and finishes.
    sprite->Pause(false, 0);
    Pass(1);
    EXPECT_EQ(sprite->GetFrame(), 2);
    EXPECT_FALSE(sprite->IsPlaying(0));
}

TEST_F(AnimatedSprites, SpritesSharingATextureShowTheirOwnFrames)
{
    auto first = Sprite("anim/three");
    auto second = Sprite("anim/three");
    // Both sprites get the same texture object, because TAnimatedTexture::Get shares one texture
    // per key.
    ASSERT_EQ(first->GetAnimatedTexture(), second->GetAnimatedTexture());
    const std::shared_ptr<TAnimatedTexture> texture = first->GetAnimatedTexture();
    first->SetCurrentFrame(0);
    second->SetCurrentFrame(2);
    const TVec2 left(100, 100), right(200, 100);
    first->GetSpec() = TDrawSpec(&left);
    second->GetSpec() = TDrawSpec(&right);
    mDevice.mDraws.clear();
    first->Draw(TDrawSpec(), -1);
    second->Draw(TDrawSpec(), -1);
    ASSERT_EQ(mDevice.mDraws.size(), 2u);
    // u is a fraction of the surface width, so multiplying by the width gives sheet pixels. Frame
    // 0 starts at 0, and frame 2 starts at 2 * 16 = 32.
    const float surface = float(texture->GetTextureData()->GetSurfaceWidth());
    EXPECT_FLOAT_EQ(mDevice.mDraws[0].vertices[0].u * surface, 0);
    EXPECT_FLOAT_EQ(mDevice.mDraws[1].vertices[0].u * surface, 32);
    // Position 100 minus registration 8 gives 92, and adding the frame size 16 gives 108, on both
    // axes.
    EXPECT_EQ(QuadExtent(mDevice.mDraws[0]), TRect(92, 92, 108, 108)) << "placed by the registration";

    // Beyond the frames: kept by the sprite, not passed to the texture.
    second->SetCurrentFrame(5);
    EXPECT_EQ(second->GetFrame(), 5);
    // The sprite reports 5, while the shared texture still holds 2, the last valid frame it was
    // given.
    EXPECT_EQ(texture->GetCurrentFrame(), 2);
    second->SetCurrentFrame(-2);
    // -2 is neither a frame nor -1, so the sprite keeps 5.
    EXPECT_EQ(second->GetFrame(), 5);
    // -1 draws nothing.
    first->SetCurrentFrame(-1);
    mDevice.mDraws.clear();
    first->Draw(TDrawSpec(), -1);
    EXPECT_TRUE(mDevice.mDraws.empty());
}

TEST_F(AnimatedSprites, AParentAndANegativeLayerChildSharingATextureDrawTheirOwnFrames)
{
    auto parent = Sprite("anim/three");
    const std::shared_ptr<TAnimatedTexture> texture = parent->GetAnimatedTexture();
    auto child = TAnimatedSprite::Create(-1);
    child->SetTexture(texture);
    parent->AddChild(child);
    parent->SetCurrentFrame(0);
    child->SetCurrentFrame(2);
    mDevice.mDraws.clear();
    // The child below draws first and sets the shared texture's frame to
    // its own; the parent's texture must not keep it.
    parent->Draw(TDrawSpec(), -1);
    ASSERT_EQ(mDevice.mDraws.size(), 2u);
    const float surface = float(texture->GetTextureData()->GetSurfaceWidth());
    // The child on layer -1 draws first and reads at x 32, its frame 2. The parent then reads at x
    // 0, its frame 0, although the child's draw came just before.
    EXPECT_FLOAT_EQ(mDevice.mDraws[0].vertices[0].u * surface, 32) << "the child";
    EXPECT_FLOAT_EQ(mDevice.mDraws[1].vertices[0].u * surface, 0) << "the parent";
}

TEST_F(AnimatedSprites, BoundsFollowTheFrameMirroredAsDrawn)
{
    // 16 wide, registration x 8 is symmetric: use an off-centre frame.
    mFiles->PutText("anim/wide.xml", R"(<sequence><img name="sheet.png"/><framelist>
<frame x="0" y="0" w="40" h="16" regx="10" regy="4"/></framelist></sequence>)");
    // A plain sprite as the parent, so its flags reach the animated child through the draw spec
    // passed down.
    auto parent = TSprite::Create(0, nullptr);
    auto sprite = Sprite("anim/wide");
    parent->AddChild(sprite);
    const TVec2 at(100, 100);
    sprite->GetSpec() = TDrawSpec(&at);
    struct Case {
        int parentFlags;
        int ownFlags;
        TRect bounds;
    };
    // The frame is 40 x 16 with registration (10, 4), placed at (100, 100). Unflipped it covers
    // 90..130 and 96..112. A horizontal flip makes the registration x 40 - 10 = 30, giving
    // 70..110; two horizontal flips cancel. A vertical flip makes the registration y 16 - 4 = 12,
    // giving 88..104.
    const Case cases[] = {
        {0, 0, {90, 96, 130, 112}},
        {TDrawSpec::kFlipHorizontal, 0, {70, 96, 110, 112}},
        {0, TDrawSpec::kFlipHorizontal, {70, 96, 110, 112}},
        {TDrawSpec::kFlipHorizontal, TDrawSpec::kFlipHorizontal, {90, 96, 130, 112}},
        {TDrawSpec::kFlipVertical, 0, {90, 88, 130, 104}},
    };
    for (const Case& c : cases) {
        parent->GetSpec().mFlags = c.parentFlags;
        sprite->GetSpec().mFlags = c.ownFlags;
        TRect bounds;
        // Bounds are asked of the parent, just as the draw is made through it, so the parent's
        // flags apply to both.
        parent->GetBounds(bounds, TDrawSpec(), -1);
        EXPECT_EQ(bounds, c.bounds) << c.parentFlags << "/" << c.ownFlags;
        mDevice.mDraws.clear();
        parent->Draw(TDrawSpec(), -1);
        ASSERT_EQ(mDevice.mDraws.size(), 1u);
        EXPECT_EQ(QuadExtent(mDevice.mDraws[0]), c.bounds) << "bounds and drawing agree";
        // Checked on the sprite's own spec after both GetBounds and Draw, so an anchor either of
        // them left behind would show up here.
        EXPECT_FALSE(sprite->GetSpec().mFlags & TDrawSpec::kAnchorValid) << "the hotspot was only lent";
    }
}

TEST_F(AnimatedSprites, DieFromTheOwnScriptReturnsIntoItAndThePlayAfterPreparesAfresh)
{
    // The chunk line runs each time a state is prepared, so the first Play sees runs = 1 and sets
    // frame 1.
    Describe("anim/die", "runs = (runs or 0) + 1 function DoAnim() SetCurrentFrame(runs); pause(10); die(); "
                         "SetCurrentFrame(2); pause(10); SetCurrentFrame(0) end");
    auto sprite = Sprite("anim/die");
    sprite->Play("DoAnim");
    EXPECT_EQ(sprite->GetFrame(), 1);
    Pass(10);
    // die() did not end the script: after the first pause the script continues to
    // SetCurrentFrame(2).
    EXPECT_EQ(sprite->GetFrame(), 2) << "the script went on after die()";
    EXPECT_FALSE(sprite->IsPlaying(0));
    // The second pause(10) is long over after 100 ms, yet frame 0 never comes.
    Pass(100);
    EXPECT_EQ(sprite->GetFrame(), 2) << "nothing runs any more";
    // A new state: the texture's script runs again from scratch.
    sprite->Play("DoAnim");
    // runs is 1 again rather than 2, so the second Play prepared a fresh state instead of reusing
    // the old one.
    EXPECT_EQ(sprite->GetFrame(), 1);
    // Ends the script that is waiting in its pause.
    sprite->StopTasks();
    EXPECT_FALSE(sprite->IsPlaying(0));
}

TEST_F(AnimatedSprites, RemoveSpriteFromTheOwnScriptLetsTheScriptFinishFirst)
{
    Describe("anim/leave", "function DoAnim() pause(10); RemoveSprite(); SetCurrentFrame(2); SetLayer(3); "
                           "pause(10); SetCurrentFrame(1) end "
                           "function Leave() RemoveSprite(); SetAlpha(0.5); die() end");
    auto parent = TSprite::Create(0, nullptr);
    std::weak_ptr<TAnimatedSprite> watch;
    {
        auto sprite = Sprite("anim/leave");
        // The parent becomes the only owner once the block ends; watch observes the sprite without
        // keeping it alive.
        parent->AddChild(sprite);
        watch = sprite;
        sprite->Play("DoAnim");
    }
    ASSERT_FALSE(watch.expired());
    // In a frame task pass: the sprite leaves, finishes the step, then goes.
    Pass(10);
    // During the pass, RemoveSprite detached the sprite and its last owner went with it. The
    // script's later SetCurrentFrame and SetLayer came first.
    EXPECT_TRUE(parent->GetChildren().empty());
    EXPECT_TRUE(watch.expired());
    // A pass past the time the gone sprite's second pause would end.
    Pass(10);

    // From Play itself.
    {
        auto sprite = Sprite("anim/leave");
        parent->AddChild(sprite);
        watch = sprite;
    }
    // lock() makes a temporary shared_ptr that lives until the end of this full expression. Leave
    // can therefore remove the sprite and go on running on it. Once the statement ends, that
    // temporary was the last owner.
    watch.lock().get()->Play("Leave");
    EXPECT_TRUE(parent->GetChildren().empty());
    EXPECT_TRUE(watch.expired());
}

// Lets go of a sprite from inside a pass of the frame tasks.
class TDropTask : public TTask {
public:
    explicit TDropTask(std::shared_ptr<TAnimatedSprite> sprite) : mSprite(std::move(sprite)) {}
    bool DoTask() override
    {
        mSprite.reset();
        return false;
    }

private:
    std::shared_ptr<TAnimatedSprite> mSprite;
};

TEST_F(AnimatedSprites, AFinalizerRunAfterItsSpriteHasGoneReachesNothing)
{
    // gKeep is a global, so the userdata and its __gc finalizer live until the state itself
    // closes.
    Describe("anim/gc", "function DoAnim() gKeep = newproxy(true); "
                        "getmetatable(gKeep).__gc = function() SetCurrentFrame(1) end; pause(10) end");
    {
        auto sprite = Sprite("anim/gc");
        sprite->Play("DoAnim");
        // The sprite is moved into the task, so after this block the frame task list holds its
        // only owner.
        mPlatform->GetFrameTaskList()->Add(new TDropTask(std::move(sprite)));
    }
    // The sprite goes during the pass; its tasks, and with them the state
    // whose closing runs the finalizer, only once the pass is over.
    Pass(1);
    // The finalizer's SetCurrentFrame found no sprite and logged this instead.
    EXPECT_TRUE(mFiles->Logged("whose object is gone"));
}

TEST_F(AnimatedSprites, AClockPausesTheAnimationWhichResumesWithTheDelayLeft)
{
    TClock clock;
    clock.Start();
    auto sprite = Sprite("anim/three");
    sprite->Play("DoAnim");
    // At 20 ms, frame 0 has 40 ms of its 60 left.
    Pass(20);
    sprite->SetClock(&clock);
    clock.Pause();
    // 500 ms pass while the sprite's clock is paused, and frame 0 stays.
    Pass(500);
    EXPECT_EQ(sprite->GetFrame(), 0);
    clock.Start();
    // Another 39 ms adds up to 59 of the sprite's own time, one short of the delay.
    Pass(39);
    EXPECT_EQ(sprite->GetFrame(), 0);
    Pass(1);
    EXPECT_EQ(sprite->GetFrame(), 1);
    // Detaches the sprite before the local clock goes out of scope.
    sprite->SetClock(nullptr);
}

TEST_F(AnimatedSprites, LibraryFadesSwitchesAnimationsAndFindsScriptsBesideTheAnimation)
{
    // The trace these lines check: right after Play, frame 0 with alpha 0.5. At 10 ms, frame 1
    // with alpha 0. At 20 ms, frame 2 with alpha back at 1 after fadein(1).
    Describe("anim/fade", "function DoAnim() delay(10); fadeout(2); frames{1,2}; fadein(1); frames{3} end");
    auto fading = Sprite("anim/fade");
    fading->Play("DoAnim");
    EXPECT_EQ(fading->GetFrame(), 0);
    EXPECT_FLOAT_EQ(fading->GetSpec().mAlpha, 0.5f);
    Pass(10);
    EXPECT_EQ(fading->GetFrame(), 1);
    EXPECT_FLOAT_EQ(fading->GetSpec().mAlpha, 0.0f);
    Pass(10);
    EXPECT_EQ(fading->GetFrame(), 2);
    EXPECT_FLOAT_EQ(fading->GetSpec().mAlpha, 1.0f);

    // run{} switches to another animation, shown and played.
    Describe("anim/other", "function Jump() SetCurrentFrame(Random(2, 2)) end");
    Describe("anim/switch", "function DoAnim() run{'anim/other', anim = 'Jump'} end "
                            "function Lost() SetCurrentFrame(1); run{'anim/missing'} end");
    auto switching = Sprite("anim/switch");
    switching->Play("DoAnim");
    // run{} loaded "anim/other" as the sprite's texture and played its Jump at once, without a
    // Pass.
    EXPECT_EQ(switching->GetFrame(), 2);
    EXPECT_EQ(switching->GetAnimatedTexture(), TAnimatedTexture::Get("anim/other"));
    EXPECT_EQ(switching->GetTexture(), switching->GetAnimatedTexture());
    switching->Play("Lost");
    // A missing animation leaves the sprite with no animated texture. The frame set before the run
    // stays at 1.
    EXPECT_FALSE(switching->GetAnimatedTexture());
    EXPECT_EQ(switching->GetFrame(), 1);

    // require finds a script beside the animation; the wait during the
    // preparation returns at once.
    static const std::string kHelper = "helperframe = 2";
    // Placed in "anim/", the animation's own folder, where require('helper') looks.
    mFiles->PutText("anim/helper.lua", kHelper);
    Describe("anim/needs",
             "require('helper') WaitLuaNextFrame(5) function DoAnim() SetCurrentFrame(helperframe) end");
    auto needing = Sprite("anim/needs");
    needing->Play("DoAnim");
    EXPECT_EQ(needing->GetFrame(), 2);
    TScript other;
    // A separate state copies its LUA_PATH into p. The raw read below takes p from the globals
    // table without metamethods.
    other.DoLuaString("p = LUA_PATH");
    lua_pushstring(other.GetState(), "p");
    lua_rawget(other.GetState(), LUA_GLOBALSINDEX);
    EXPECT_EQ(TString(lua_tostring(other.GetState(), -1)), GetScriptSearchPath())
        << "other states keep theirs";
}

TEST_F(AnimatedSprites, RandomStaysInItsRangeAndEqualBoundsAnswerTheBound)
{
    auto sprite = TAnimatedSprite::Create(0);
    // Equal bounds answer the bound itself, although the half-open range [7, 7) is empty.
    EXPECT_EQ(sprite->Random(7, 7), 7u);
    for (int i = 0; i < 50; ++i) {
        // Fifty draws from [3, 10): each must be at least 3 and below 10.
        const unsigned r = sprite->Random(3, 10);
        EXPECT_GE(r, 3u);
        EXPECT_LT(r, 10u);
    }
}

// The animation's own script may turn its globals against the engine:
// looking the played function up then follows the script's rules (a
// function kept behind "__index" plays), and what they refuse is reported.
TEST_F(AnimatedSprites, PlayingBesideHostileGlobalsFollowsThemAndReportsWhatTheyRefuse)
{
    // The trailing space lets the appended hostile text start as a new statement.
    const std::string doAnim = "function DoAnim() delay(60) frames{1, 2, 3} end ";
    struct Case {
        const char* name;
        std::string script;
        const char* play;
        bool plays;
        const char* logged; // null: nothing
    };
    // "Missing" is never defined, so three of the cases check how each hostile table reports that
    // lookup. The sandboxed case still plays DoAnim, while writing dofile is refused and logged.
    const Case cases[] = {
        {"strict", doAnim + hmtest::kStrictGlobals.text, "Missing", false, "undeclared global Missing"},
        {"yielding", doAnim + hmtest::kYieldingGlobals.text, "Missing", false,
         hmtest::kYieldingGlobals.error},
        {"shared table metatable", doAnim + hmtest::kHostileTables.text, "Missing", false,
         "tables refuse reading Missing"},
        // A new thread opens the libraries in the shared globals again. The
        // globals the library's frames sets are declared before the lock.
        {"sandboxed", doAnim + "count, frame = 0, 0 " + hmtest::Hostile(hmtest::kReadOnlyGlobals, {"dofile"}),
         "DoAnim", true, "read-only global dofile"},
        {"kept behind __index",
         doAnim + "local kept = DoAnim rawset(_G, 'DoAnim', nil) "
                  "setmetatable(_G, {__index = function(t, k) if k == 'DoAnim' then return kept end end})",
         "DoAnim", true, nullptr},
    };
    // Each case gets a new animation name. Get shares one texture per key, so a reused name would
    // bring back the previous case's texture and its script.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so that the checks see only this case's log lines.
        mFiles->ClearLog();
        const std::string name = "anim/hostile" + std::to_string(n++);
        Describe(name, c.script.c_str());
        auto sprite = Sprite(name);
        sprite->Play(c.play);
        EXPECT_EQ(sprite->IsPlaying(0), c.plays);
        if (c.logged) {
            EXPECT_TRUE(mFiles->Logged(c.logged)) << mFiles->Log();
        } else {
            EXPECT_EQ(mFiles->Log(), "");
        }
        Pass(60);
        // After 60 ms a playing sprite shows frame index 1, the second entry of frames{1, 2, 3}. A
        // refused one stays at 0.
        EXPECT_EQ(sprite->GetFrame(), c.plays ? 1 : 0);
    }
}

TEST_F(AnimatedSprites, FailuresAreLoggedAndPlayWithoutATextureDoesNothing)
{
    auto bare = TAnimatedSprite::Create(0);
    bare->Play("DoAnim");
    // A sprite without a texture has nothing to play, so not even the query with -1 reports
    // playing.
    EXPECT_FALSE(bare->IsPlaying(-1));

    auto sprite = Sprite("anim/three");
    // "anim/three" has only the default script, so no Missing exists and resuming it fails with a
    // log line.
    sprite->Play("Missing");
    EXPECT_TRUE(mFiles->Logged("TAnimatedSprite::Play: lua_resume error:"));
    // "function DoAnim( end" does not compile, and the failure is logged from DoLuaString.
    Describe("anim/broken", "function DoAnim( end");
    // The temporary sprite goes at the end of the statement; only the log is checked.
    Sprite("anim/broken")->Play("DoAnim");
    EXPECT_TRUE(mFiles->Logged("DoLuaString"));
}

} // namespace
