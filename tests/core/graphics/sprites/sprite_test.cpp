// The scene tree: draw order by layer and depth, the tree operations, the
// live count and the bounds, over a texture device that records each quad.

#include "core/graphics/sprites/sprite.h"

#include "spritetestsupport.h"

#include <map>

namespace {

using hmtest::QuadExtent;

// mFiles installs the log and the registry, mDevice records every drawn quad, and mNames turns a
// recorded texture pointer back into the name the test gave it.
class Sprites : public testing::Test {
protected:
    // A texture of w x h that the recorded draws are told apart by.
    std::shared_ptr<TTexture> Texture(const std::string& name, int w = 8, int h = 8)
    {
        auto texture = TTexture::Create(w, h, true);
        EXPECT_TRUE(texture);
        // The key is the raw pointer, which stays valid while the sprite holding the texture
        // lives.
        mNames[texture.get()] = name;
        return texture;
    }
    std::shared_ptr<TSprite> Make(const std::string& name, int layer)
    {
        return TSprite::Create(layer, Texture(name));
    }
    // Clears the record, draws the tree with a default parent spec down to the given depth, and
    // maps each drawn texture to its name. An unnamed texture becomes "", because
    // std::map::operator[] inserts an empty string.
    std::vector<std::string> Drawn(const std::shared_ptr<TSprite>& root, int depth)
    {
        mDevice.mDraws.clear();
        // By the cases below, depth -1 draws the whole tree, 0 draws the sprite alone, and 1 adds
        // its children.
        root->Draw(TDrawSpec(), depth);
        std::vector<std::string> names;
        for (const auto& draw : mDevice.mDraws)
            names.push_back(mNames[draw.texture.get()]);
        return names;
    }

    hmtest::TSpriteFiles mFiles;
    hmtest::TFakeTextureDevice mDevice;
    std::map<const TTexture*, std::string> mNames;
};

using Names = std::vector<std::string>;

TEST_F(Sprites, DrawOrderFollowsLayersInsertionAndDepth)
{
    auto root = Make("root", 0);
    auto front = Make("3", 3);
    auto a = Make("0a", 0);
    auto low = Make("-2", -2);
    auto b = Make("0b", 0);
    auto under = Make("-1", -1);
    // The children are inserted as 3, 0a, -2, 0b, -1, so the expected order shows a sort by layer,
    // with ties kept in insertion order.
    for (const auto& child : {front, a, low, b, under})
        root->AddChild(child);
    auto grandchild = Make("grand", -5);
    // The grandchild's layer -5 only places it beneath 0a's own texture. It is still drawn inside
    // 0a's turn, after root.
    a->AddChild(grandchild);

    struct Case {
        const char* what;
        std::function<void()> change;
        int depth;
        Names drawn;
    };
    // Each change stays in effect for the cases after it, so the cases must run in this order.
    const Case cases[] = {
        {"negative layers beneath the own texture, equal layers in insertion order",
         [] {},
         -1,
         {"-2", "-1", "root", "grand", "0a", "0b", "3"}},
        {"depth 0 is the sprite alone", [] {}, 0, {"root"}},
        {"depth 1 leaves out the grandchildren", [] {}, 1, {"-2", "-1", "root", "0a", "0b", "3"}},
        {"SetLayer re-sorts at once", [&] { a->SetLayer(4); }, 1, {"-2", "-1", "root", "0b", "3", "0a"}},
        {"the same layer changes nothing", [&] { b->SetLayer(0); }, 1, {"-2", "-1", "root", "0b", "3", "0a"}},
        {"a child added later goes after the others of its layer",
         [&] {
             // 4b ties with 0a, which was moved to layer 4 earlier, and lands after it because it
             // was inserted later.
             root->AddChild(Make("4b", 4));
             root->AddChild(Make("0c", 0));
             root->AddChild(Make("-3", -3));
         },
         1,
         {"-3", "-2", "-1", "root", "0b", "0c", "3", "0a", "4b"}},
        {"a hidden sprite hides its subtree",
         [&] { a->SetVisible(false); },
         -1,
         {"-3", "-2", "-1", "root", "0b", "0c", "3", "4b"}},
        {"a hidden root draws nothing", [&] { root->SetVisible(false); }, -1, {}},
    };
    for (const Case& c : cases) {
        c.change();
        EXPECT_EQ(Drawn(root, c.depth), c.drawn) << c.what;
    }
}

TEST_F(Sprites, ChildrenMoveBetweenParentsAndKnowTheirParent)
{
    auto first = TSprite::Create(0, nullptr);
    auto second = TSprite::Create(0, nullptr);
    auto child = Make("child", 0);
    first->AddChild(child);
    // Adding the same child twice leaves a single entry.
    first->AddChild(child);
    EXPECT_EQ(first->GetChildren().size(), 1u);
    EXPECT_EQ(child->GetParent(), first.get());

    // Handing over the parent's own list entry must not pull it from under
    // the call.
    second->AddChild(first->GetChildren().front());
    EXPECT_TRUE(first->GetChildren().empty());
    EXPECT_EQ(child->GetParent(), second.get());
    // RemoveChild reports false when the sprite is not the caller's child.
    EXPECT_FALSE(first->RemoveChild(child));
    EXPECT_TRUE(second->RemoveChild(child));
    EXPECT_EQ(child->GetParent(), nullptr);

    second->AddChild(child);
    // RemoveAllChildren also clears the parent pointer of each child.
    second->RemoveAllChildren();
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_TRUE(second->GetChildren().empty());
}

TEST_F(Sprites, LiveCountIsPublishedAndFollowsTheTree)
{
    // Sprites living elsewhere may already be counted, so the counts are checked relative to this
    // start value.
    const int before = TSprite::GetLiveCount();
    {
        auto root = TSprite::Create(0, nullptr);
        root->AddChild(TSprite::Create(1, nullptr));
        EXPECT_EQ(GetConfig("current_sprite_count", ""), TString::Format("%d", before + 2));
    }
    // Leaving the scope destroys root, which held the only reference to its child, so both are
    // gone.
    EXPECT_EQ(TSprite::GetLiveCount(), before);
    EXPECT_EQ(GetConfig("current_sprite_count", ""), TString::Format("%d", before));
}

TEST_F(Sprites, BoundsTable)
{
    struct Case {
        const char* what;
        int flags;
        TVec2 hotspot;
        TRect source;
        float scale;
        TRect bounds;
    };
    // A 100 x 50 texture at (200, 100). Centred, it spans 200 ± 50 and 100 ± 25. A hotspot of (10,
    // 20) puts the top-left corner at (190, 80). A 32 x 32 source rectangle gives 184 to 216.
    // Scaling by 1.5 gives half sizes of 75 and 37.5, so 62.5 becomes 62 and 137.5 becomes 137.
    const Case cases[] = {
        {"centred on the position", 0, {}, {}, 1, {150, 75, 250, 125}},
        {"the hotspot at the top-left corner", TDrawSpec::kAnchorValid, {0, 0}, {}, 1, {200, 100, 300, 150}},
        {"a hotspot inside the quad", TDrawSpec::kAnchorValid, {10, 20}, {}, 1, {190, 80, 290, 130}},
        {"a source rectangle sizes the quad",
         TDrawSpec::kSourceRectValid,
         {},
         {64, 32, 96, 64},
         1,
         {184, 84, 216, 116}},
        {"mirrored both ways, same place",
         TDrawSpec::kFlipHorizontal | TDrawSpec::kFlipVertical,
         {},
         {},
         1,
         {150, 75, 250, 125}},
        {"scaled by 1.5, truncated toward zero", 0, {}, {}, 1.5f, {125, 62, 275, 137}},
    };
    auto texture = Texture("pic", 100, 50);
    for (const Case& c : cases) {
        auto sprite = TSprite::Create(0, texture);
        const TVec2 at(200, 100);
        sprite->GetSpec() = TDrawSpec(&at, 1.0f, c.scale, c.flags);
        sprite->GetSpec().mAnchor = c.hotspot;
        sprite->GetSpec().mSourceRect = c.source;
        TRect bounds;
        sprite->GetBounds(bounds, TDrawSpec(), -1);
        EXPECT_EQ(bounds, c.bounds) << c.what;
        // The bounds are the quad the texture fills.
        mDevice.mDraws.clear();
        // Drawing the same sprite checks that the recorded quad matches the reported bounds.
        sprite->Draw(TDrawSpec(), -1);
        ASSERT_EQ(mDevice.mDraws.size(), 1u);
        EXPECT_EQ(QuadExtent(mDevice.mDraws[0]), c.bounds) << c.what;
    }
}

TEST_F(Sprites, BoundsOfContainersUniteTheirChildrenHiddenOnesToo)
{
    // The empty bound is an inverted rectangle (left above right), so it contains no point.
    const TRect empty(TSprite::kEmptyBound, TSprite::kEmptyBound, -TSprite::kEmptyBound,
                      -TSprite::kEmptyBound);
    auto root = TSprite::Create(0, nullptr);
    TRect bounds;
    root->GetBounds(bounds, TDrawSpec(), -1);
    EXPECT_EQ(bounds, empty);
    EXPECT_FALSE(bounds.Contains(TPoint{0, 0}));

    const TVec2 offset(100, 0);
    root->GetSpec() = TDrawSpec(&offset);
    auto left = Make("left", 0);
    auto right = Make("right", 0);
    const TVec2 at(20, 10);
    right->GetSpec() = TDrawSpec(&at);
    right->SetVisible(false);
    root->AddChild(left);
    root->AddChild(right);
    root->GetBounds(bounds, TDrawSpec(), -1);
    // left is 8 x 8 centred at (100, 0), giving 96, -4, 104, 4. right sits at (20, 10) plus the
    // offset, giving 116, 6, 124, 14. The union includes the hidden right sprite.
    EXPECT_EQ(bounds, TRect(96, -4, 124, 14));
    root->GetBounds(bounds, TDrawSpec(), 0);
    // At depth 0 only the textureless root counts, so the result stays empty.
    EXPECT_EQ(bounds, empty);
}

} // namespace
