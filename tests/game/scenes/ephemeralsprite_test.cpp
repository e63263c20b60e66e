// One-shot effects: two seconds from the last showing, and the glide
// toward the hint button.

#include "game/scenes/ephemeralsprite.h"

#include "core/graphics/sprites/sprite.h"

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

} // namespace
