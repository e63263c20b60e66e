// One-shot effects: two seconds from the last showing, the glide toward
// the hint button, and the effect played from its start at every showing.

#include "game/scenes/ephemeralsprite.h"

#include "core/graphics/particles/fxsprite.h"
#include "core/graphics/particles/fxspriteanimtask.h"
#include "core/graphics/sprites/sprite.h"
#include "core/platform/clock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(EphemeralSprite, ShowsForTwoSecondsFromTheLastShowing)
{
    auto parent = TSprite::Create(0, nullptr);
    auto effect = TSprite::Create(2, nullptr);
    CEphemeralSprite sprite(effect, &parent, nullptr);
    sprite.Show(10, 20, 5000);
    EXPECT_EQ(effect->GetParent(), parent.get());
    EXPECT_EQ(effect->GetSpec().mMatrix.At(2, 0), 10.0f);
    sprite.Update(6500);
    sprite.Show(30, 40, 6500);
    EXPECT_EQ(parent->GetChildren().size(), 1u);
    EXPECT_EQ(effect->GetSpec().mMatrix.At(2, 1), 40.0f);
    sprite.Update(8499);
    EXPECT_TRUE(sprite.IsShowing());
    sprite.Update(8500);
    EXPECT_FALSE(sprite.IsShowing());
    EXPECT_EQ(effect->GetParent(), nullptr);
    // The clock wrapping between show and update.
    sprite.Show(0, 0, 0xFFFFFF00u);
    sprite.Update(100);
    EXPECT_TRUE(sprite.IsShowing());
    sprite.Update(0xFFFFFF00u + 2000);
    EXPECT_FALSE(sprite.IsShowing());
}

TEST(EphemeralSprite, MovingEffectGlidesTowardTheHintButton)
{
    auto parent = TSprite::Create(0, nullptr);
    auto effect = TSprite::Create(2, nullptr);
    CEphemeralMovingSprite sprite(effect, &parent, nullptr);
    sprite.Show(574, 611, 1000);
    for (int frame = 0; frame < 50; ++frame)
        sprite.Update(1000 + uint32_t(frame));
    const float share = 1.0f - std::pow(0.94f, 50.0f);
    EXPECT_NEAR(effect->GetSpec().mMatrix.At(2, 0), 574 - 500 * share, 0.05);
    EXPECT_NEAR(effect->GetSpec().mMatrix.At(2, 1), 611 - 500 * share, 0.05);
    sprite.Update(3000);
    EXPECT_FALSE(sprite.IsShowing());
}

// The effect's script ends it at its second step, and the effect task
// then takes it off its parent. Every later showing runs a fresh effect of
// the same script, layer, draw record and particle offset from its start.
// The task may have finished meanwhile: the one the fresh effect joins
// runs on the effect's clock.
TEST(EphemeralSprite, EveryShowingPlaysTheEffectFromItsStart)
{
    auto task = std::make_unique<TFxSpriteAnimTask>();
    TClock clock;
    clock.Reset(987654);
    auto parent = TSprite::Create(0, nullptr);
    std::shared_ptr<TFxSprite> made =
        CreateFxSprite(3, "local steps = 0 function Update() steps = steps + 1 if steps == 2 then Done() end end",
                       task.get());
    made->SetParticleOffset(TVec3(1, 2, 3));
    made->GetSpec().mAlpha = 0.5f;
    CEphemeralSprite effect(made, &parent, &clock);
    for (int showing = 0; showing < 3; ++showing) {
        SCOPED_TRACE(showing);
        effect.Show(10 * showing, 20, 1000 + 3000 * uint32_t(showing));
        const std::shared_ptr<TFxSprite> shown = ToFxSprite(effect.GetSprite());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown == made, showing == 0);
        ASSERT_EQ(parent->GetChildren().size(), 1u);
        EXPECT_EQ(parent->GetChildren()[0], shown);
        EXPECT_FALSE(shown->GetParticleSystem().IsDone()) << "it has played already";
        EXPECT_EQ(shown->GetLayer(), 3);
        EXPECT_EQ(shown->GetSpec().mAlpha, 0.5f);
        EXPECT_EQ(shown->GetParticleOffset().z, 3.0f);
        EXPECT_EQ(shown->GetSpec().mMatrix.At(2, 0), float(10 * showing));
        EXPECT_EQ(task->GetTime(), clock.GetTime());
        parent->Draw(TDrawSpec(), -1);
        shown->Step(12);
        EXPECT_FALSE(shown->GetParticleSystem().IsDone());
        shown->Step(12);
        EXPECT_TRUE(shown->GetParticleSystem().IsDone());
        task->Animate();
        EXPECT_TRUE(parent->GetChildren().empty());
        // Left with nothing, the task finishes; a new one starts on the
        // platform time.
        task.reset();
        task = std::make_unique<TFxSpriteAnimTask>();
    }
}

} // namespace
