#include "core/graphics/particles/fxsprite.h"
#include "core/graphics/particles/fxspriteanimtask.h"
#include "core/graphics/particles/fxspriteapi.h"
#include "core/platform/clock.h"
#include "core/script/script.h"

#include "particletestsupport.h"
#include "tests/core/script/hostilescripts.h"

#include <cmath>

namespace hmtest {
namespace {

// Counts its updates.
constexpr const char* kCounter =
    "gSteps = 0 function Update(seconds) gSteps = gSteps + 1 gLast = seconds end";

class FxSpriteTest : public ParticleTest {
protected:
    FxSpriteTest() { task = std::make_unique<TFxSpriteAnimTask>(); }

    static void Place(TSprite& sprite, float x, float y)
    {
        sprite.GetSpec().mMatrix.At(2, 0) = x;
        sprite.GetSpec().mMatrix.At(2, 1) = y;
    }

    std::unique_ptr<TFxSpriteAnimTask> task;
};

TEST_F(FxSpriteTest, TheTaskStepsDrawnEffectsInWholeTwelveMillisecondUpdates)
{
    EXPECT_EQ(TFxSpriteAnimTask::Peek(), task.get());
    auto effect = CreateFxSprite(1, kCounter, task.get());
    auto hidden = CreateFxSprite(1, kCounter, task.get());
    EXPECT_EQ(task->GetCount(), 2u);
    effect->Draw(TDrawSpec(), -1);
    struct Case {
        uint32_t elapsed;
        int steps;
    };
    // The first run counts from the task's creation; the remainder of a run
    // below 12 ms is dropped.
    const Case cases[] = {{15, 1}, {30, 2}, {100, 4}, {11, 0}, {20, 1}, {20, 1}};
    double steps = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elapsed);
        mClock.Advance(c.elapsed);
        EXPECT_TRUE(task->Animate());
        steps += c.steps;
        EXPECT_EQ(Global(effect->GetParticleSystem(), "gSteps"), steps);
    }
    EXPECT_DOUBLE_EQ(Global(effect->GetParticleSystem(), "gLast"), 0.012);
    // Never drawn, never updated.
    EXPECT_EQ(Global(hidden->GetParticleSystem(), "gSteps"), 0);
}

TEST_F(FxSpriteTest, MovingTheTaskToAnotherClockKeepsTheTimeSinceItsLastRun)
{
    auto effect = CreateFxSprite(1, kCounter, task.get());
    effect->Draw(TDrawSpec(), -1);
    mClock.Advance(5000);
    TClock clock;
    clock.Start();
    mClock.Advance(3);
    task->SetClock(&clock);
    mClock.Advance(12);
    task->Animate();
    EXPECT_EQ(Global(effect->GetParticleSystem(), "gSteps"), 4); // 5015 ms: four at most
    mClock.Advance(15);
    task->Animate();
    EXPECT_EQ(Global(effect->GetParticleSystem(), "gSteps"), 5);
    task->SetClock(nullptr);
}

TEST_F(FxSpriteTest, AFinishedEffectLeavesItsParentAtTheNextRun)
{
    auto parent = TSprite::Create(0, nullptr);
    auto effect = CreateFxSprite(1, "function Update() Done() end", task.get());
    auto gone = CreateFxSprite(1, kCounter, task.get());
    parent->AddChild(effect);
    parent->Draw(TDrawSpec(), -1);
    gone.reset();
    mClock.Advance(15);
    EXPECT_TRUE(task->Animate());
    EXPECT_TRUE(effect->GetParticleSystem().IsDone());
    EXPECT_EQ(effect->GetParent(), parent.get());
    EXPECT_EQ(task->GetCount(), 1u);
    mClock.Advance(15);
    EXPECT_FALSE(task->Animate()); // the last one: the task is finished
    EXPECT_EQ(effect->GetParent(), nullptr);
    EXPECT_TRUE(parent->GetChildren().empty());
    EXPECT_EQ(task->GetCount(), 0u);
    task.reset();
    EXPECT_EQ(TFxSpriteAnimTask::Peek(), nullptr);
    // Without a platform there is no frame task list to put a new one on.
    EXPECT_EQ(TFxSpriteAnimTask::Get(), nullptr);
}

TEST_F(FxSpriteTest, CreateFxLoadsItsSpecFromTheSpawningEffectsFolder)
{
    files.PutText("fx/sparks.lua",
                  "CreateFx({x = 5, y = 6, layer = 2, spec = 'smoke.lua'}) CreateFx({spec = 'gone.lua'})");
    files.PutText("fx/smoke.lua", "gSmoke = 1");
    files.PutText("sparks.lua", "CreateFx({spec = 'smoke.lua', layer = 3.7})");
    files.PutText("smoke.lua", "gSmoke = 2");
    struct Case {
        const char* name;
        const char* folder;
        const char* child;
        int layer;
        float x, y;
        double smoke;
    };
    const Case cases[] = {
        {"fx/sparks.lua", "fx", "fx/smoke.lua", 2, 5, 6, 1},
        {"sparks.lua", "", "smoke.lua", 3, 0, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto effect = CreateFxSprite(0, c.name, nullptr);
        EXPECT_EQ(effect->GetScriptName(), TString(c.name));
        EXPECT_EQ(effect->GetScriptFolder(), TString(c.folder));
        ASSERT_FALSE(effect->GetChildren().empty());
        auto child = ToFxSprite(effect->GetChildren().back()); // the highest layer
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->GetScriptName(), TString(c.child));
        EXPECT_EQ(child->GetLayer(), c.layer);
        EXPECT_EQ(child->GetSpec().mMatrix.Row(2).x, c.x);
        EXPECT_EQ(child->GetSpec().mMatrix.Row(2).y, c.y);
        EXPECT_EQ(Global(child->GetParticleSystem(), "gSmoke"), c.smoke);
    }
    // A spec that does not load still leaves a child.
    auto effect = CreateFxSprite(0, "fx/sparks.lua", nullptr);
    ASSERT_EQ(effect->GetChildren().size(), 2u);
    EXPECT_EQ(ToFxSprite(effect->GetChildren()[0])->GetScriptName(), TString(""));
    // The effects entered the task that exists.
    EXPECT_EQ(task->GetCount(), 6u);
}

TEST_F(FxSpriteTest, AnEffectThatSpawnsItselfWhileLoadingStopsAtTheNestingLimit)
{
    files.PutText("fx/echo.lua", "CreateFx({spec = 'echo.lua'})");
    auto effect = CreateFxSprite(0, "fx/echo.lua", task.get());
    int depth = 0;
    for (std::shared_ptr<TSprite> level = effect; !level->GetChildren().empty();
         level = level->GetChildren()[0])
        ++depth;
    EXPECT_EQ(depth, TFxSprite::kMaxCreateFxNesting);
    EXPECT_TRUE(files.Logged("effects nested 16 deep"));
}

// Effects in the tree below `sprite`, itself included.
int CountTree(const TSprite& sprite)
{
    int count = 1;
    for (const std::shared_ptr<TSprite>& child : sprite.GetChildren())
        count += CountTree(*child);
    return count;
}

TEST_F(FxSpriteTest, FinalizersRunningWhileAnEffectGoesSpawnNothing)
{
    // The effect's state closes part way through its destruction, and a
    // finalizer then calls CreateFx: on another effect it reached the
    // effect's members that were already gone; on itself every destroyed
    // effect made the next one, without end.
    const char* finalizer =
        "gKeep = newproxy(true) getmetatable(gKeep).__gc = function() CreateFx({spec = '%s'}) end";
    files.PutText("fx/smoke.lua", "gSmoke = 1");
    files.PutText("fx/late.lua", TString::Format(finalizer, "smoke.lua").CStr());
    files.PutText("fx/echo.lua", TString::Format(finalizer, "echo.lua").CStr());
    for (const char* name : {"fx/late.lua", "fx/echo.lua"}) {
        SCOPED_TRACE(name);
        auto effect = CreateFxSprite(0, name, task.get());
        ASSERT_EQ(effect->GetScriptName(), TString(name));
        const size_t entered = task->GetCount();
        effect.reset();
        EXPECT_EQ(task->GetCount(), entered) << "no effect was made";
        EXPECT_TRUE(files.Logged("whose object is gone"));
    }
}

TEST_F(FxSpriteTest, AnEffectThatHasGoneRefusesInEveryStateItsFunctionsReached)
{
    // The effect's own state refuses everything as it closes; a state its
    // functions reached that outlives it (as the shared one does) relies on
    // the effect revoking them as it goes.
    files.PutText("smoke.lua", "gSmoke = 1");
    TScript other;
    auto effect = CreateFxSprite(0, "", nullptr);
    RegisterFxSpriteFunctions(other.GetState(), effect.get());
    other.DoLuaString("CreateFx({spec = 'smoke.lua'})");
    ASSERT_EQ(effect->GetChildren().size(), 1u);
    effect.reset();
    other.DoLuaString("CreateFx({spec = 'smoke.lua'})");
    EXPECT_TRUE(files.Logged("whose object is gone"));
}

TEST_F(FxSpriteTest, AnEffectAndEverythingItSpawnsStayWithinOneLimit)
{
    // Twice on itself at every level: a tree of 2^17 effects within the
    // nesting limit.
    files.PutText("fx/split.lua", "CreateFx({spec = 'split.lua'}) CreateFx({spec = 'split.lua'})");
    files.PutText("fx/smoke.lua", "gSmoke = 1");
    auto effect = CreateFxSprite(0, "fx/split.lua", task.get());
    EXPECT_EQ(CountTree(*effect), TFxSprite::kMaxFamilyEffects);
    EXPECT_TRUE(files.Logged("effects of one family alive, no more made"));
    // Another effect the game makes has a limit of its own.
    auto other = CreateFxSprite(0, "fx/split.lua", task.get());
    EXPECT_EQ(CountTree(*other), TFxSprite::kMaxFamilyEffects);
    // The limit counts the effects alive: once the spawned ones have gone
    // there is room again.
    other.reset();
    while (!effect->GetChildren().empty())
        effect->RemoveChild(effect->GetChildren().back());
    effect->GetParticleSystem().LoadText("CreateFx({spec = 'smoke.lua'})");
    ASSERT_EQ(effect->GetChildren().size(), 1u);
    EXPECT_EQ(ToFxSprite(effect->GetChildren()[0])->GetScriptName(), TString("fx/smoke.lua"));
}

TEST_F(FxSpriteTest, AnEffectSpawningItselfDeepInsideItsCallsEndsInAnErrorItCatches)
{
    // A child effect's script runs inside its parent's calls, on the same
    // C stack: their nesting is bounded together, however many states it
    // crosses.
    const char* script = "local function nest(n)\n"
                         "  if n == 0 then return CreateFx({spec = 'deep.lua'}) end\n"
                         "  %s\n"
                         "end\n"
                         "local ok\n"
                         "ok, gCaught = pcall(nest, 190)";
    struct Case {
        const char* name;
        const char* nesting;
    };
    const Case cases[] = {
        {"pcall", "local ok, message = pcall(nest, n - 1) if not ok then error(message, 0) end"},
        {"gsub", "string.gsub('x', 'x', function() nest(n - 1) end)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        files.PutText("fx/deep.lua", TString::Format(script, c.nesting).CStr());
        auto effect = CreateFxSprite(0, "fx/deep.lua", task.get());
        EXPECT_EQ(GlobalType(effect->GetParticleSystem(), "gCaught"), "nil");
        ASSERT_EQ(effect->GetChildren().size(), 1u);
        auto child = ToFxSprite(effect->GetChildren()[0]);
        ASSERT_NE(child, nullptr);
        EXPECT_TRUE(child->GetChildren().empty());
        lua_State* L = child->GetParticleSystem().GetState();
        lua_pushstring(L, "gCaught");
        lua_rawget(L, LUA_GLOBALSINDEX);
        const char* caught = lua_tostring(L, -1);
        EXPECT_STREQ(caught ? caught : "(none)", "C stack overflow");
        lua_pop(L, 1);
    }
}

TEST_F(FxSpriteTest, DrawingPublishesTheEmitterLocusAndUp)
{
    auto parent = TSprite::Create(0, nullptr);
    Place(*parent, 10, 10);
    auto effect = CreateFxSprite(1, kCounter, task.get());
    Place(*effect, 100, 50);
    parent->AddChild(effect);
    EXPECT_EQ(effect->GetLocus().GetValue().x, 400);
    EXPECT_FALSE(effect->WasDrawn());
    parent->Draw(TDrawSpec(), -1);
    EXPECT_TRUE(effect->WasDrawn());
    EXPECT_EQ(effect->GetLocus().GetValue().x, 110);
    EXPECT_EQ(effect->GetLocus().GetValue().y, 60);
    EXPECT_EQ(effect->GetUp().GetValue().x, 0);
    EXPECT_EQ(effect->GetUp().GetValue().y, -1);
    // A quarter turn clockwise on screen turns the up to the right.
    effect->GetSpec().mMatrix.Rotate(float(M_PI / 2));
    parent->Draw(TDrawSpec(), -1);
    EXPECT_NEAR(effect->GetUp().GetValue().x, 1, 1e-6);
    EXPECT_NEAR(effect->GetUp().GetValue().y, 0, 1e-6);
    // A hidden effect neither moves its emitter nor counts as drawn.
    auto hidden = CreateFxSprite(1, kCounter, task.get());
    hidden->SetVisible(false);
    Place(*hidden, 7, 7);
    hidden->Draw(TDrawSpec(), -1);
    EXPECT_FALSE(hidden->WasDrawn());
    EXPECT_EQ(hidden->GetLocus().GetValue().x, 400);
}

// Notes how many particle draws had happened when it drew.
class TOrderSprite : public TSprite {
public:
    TOrderSprite(int layer, TRecordingTarget& target) : TSprite(layer), mTarget(target) {}
    void Draw(const TDrawSpec&, int) override { drawsBefore = int(mTarget.draws.size()); }
    int drawsBefore = -1;

private:
    TRecordingTarget& mTarget;
};

TEST_F(FxSpriteTest, ParticlesDrawBetweenTheNegativeLayersAndTheOthers)
{
    auto effect = CreateFxSprite(1, R"(
        SetNumParticles(4)
        pPosition:Init(dLocus)
        pScale:Init(2)
        CreateParticles(1)
    )",
                                 task.get());
    Place(*effect, 30, 40);
    effect->SetParticleOffset(TVec3(5, 0, 0.5f));
    auto below = std::make_shared<TOrderSprite>(-1, target);
    auto above = std::make_shared<TOrderSprite>(0, target);
    effect->AddChild(above);
    effect->AddChild(below);
    // The particle was made before the first draw, at the locus of then.
    effect->Draw(TDrawSpec(), -1);
    EXPECT_EQ(below->drawsBefore, 0);
    EXPECT_EQ(above->drawsBefore, 1);
    ASSERT_EQ(target.draws.size(), 1u);
    const TTexturedVertex& corner = target.draws[0].vertices[0];
    EXPECT_EQ(corner.x, 400 + 5 - 0.5f - 1);
    EXPECT_EQ(corner.y, 300 - 0.5f - 1);
    EXPECT_EQ(corner.z, 0.5f);
    // Depth 0 draws the particles without the children.
    below->drawsBefore = above->drawsBefore = -1;
    effect->Draw(TDrawSpec(), 0);
    EXPECT_EQ(target.draws.size(), 2u);
    EXPECT_EQ(below->drawsBefore, -1);
}

// In the shared state one effect's script may turn the globals against
// every effect made after it. The engine keeps its own entries there (the
// next effect's functions and parameters, the Update it runs under its
// number) past the script's handlers, and what the script refuses of the
// engine's script text is reported.
TEST_F(FxSpriteTest, EffectsAfterOneThatTurnedTheSharedGlobalsLoadRunAndGo)
{
    SetSetting("lpsonescript", "1");
    struct Case {
        const char* name;
        std::string script;
    };
    const Case cases[] = {
        {"read-only", Hostile(kReadOnlyGlobals, {"CreateFx", "gParent", "dLocus", "SetNumParticles"})},
        {"yielding", Hostile(kYieldingGlobals, {"CreateFx", "gParent", "dLocus", "SetNumParticles"})},
        {"shared table metatable",
         Hostile(kHostileTables, {"CreateFx", "gParent", "dLocus", "SetNumParticles"})},
        // Every name the next effect's functions take is there: what is
        // refused is the Update kept under its number, and reporting that
        // fails too.
        {"read-only with a failing _ALERT", std::string(kRaisingAlert) + " " + kReadOnlyGlobals.text},
    };
    files.PutText("fx/count.lua", "rawset(_G, 'Update', function() "
                                  "rawset(_G, 'gCounted', (rawget(_G, 'gCounted') or 0) + 1) end)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        files.PutText("fx/turn.lua", c.script);
        auto first = CreateFxSprite(0, "fx/turn.lua", task.get());
        auto second = CreateFxSprite(0, "fx/count.lua", task.get());
        TLuaParticleSystem& system = second->GetParticleSystem();
        ASSERT_EQ(system.GetState(), first->GetParticleSystem().GetState());
        for (const char* name : {"CreateFx", "SetNumParticles"})
            EXPECT_EQ(GlobalType(system, name), "function") << name;
        EXPECT_EQ(GlobalType(system, "gParent"), "userdata");
        EXPECT_EQ(GlobalType(system, "dLocus"), "userdata");
        system.Update(12);
        EXPECT_EQ(Global(system, "gCounted"), 1);
        first.reset();
        second.reset();
    }
}

TEST_F(FxSpriteTest, AnEffectThatFailsToLoadIsKeptButNeverRun)
{
    auto effect = CreateFxSprite(1, "fx/none.lua", task.get());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetScriptName(), TString(""));
    EXPECT_EQ(task->GetCount(), 0u);
    EXPECT_EQ(effect->GetClassName(), TString("TFxSprite"));
    EXPECT_TRUE(effect->IsKindOf(TSprite::GetClassId()));
    EXPECT_EQ(ToFxSprite(TSprite::Create(0, nullptr)), nullptr);
}

} // namespace
} // namespace hmtest
