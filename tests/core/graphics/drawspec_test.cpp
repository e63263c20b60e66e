/*
 * Tests for the draw-spec record and the vertex helpers built on it. A TDrawSpec holds a 3x3
 * matrix whose rows 0 and 1 carry the scaled linear part and whose row 2 carries the position,
 * plus alpha, flags, blend mode, colour, anchor and source rectangle. Combine folds a child spec
 * under a parent into an output record. FillQuadVertices turns a spec, four corners and a uv
 * rectangle into four textured vertices with a packed diffuse colour. TVertexSource describes a
 * vertex buffer by kind, pointer and count.
 */
#include "core/graphics/display/drawspec.h"
#include "core/graphics/display/vertexsource.h"

#include <gtest/gtest.h>

namespace {

TEST(DrawSpec, ConstructorScalesTheLinearPartOnly)
{
    const TVec2 position(10, 20);
    // Arguments are position, alpha, scale and flags; plain has scale 1, so its linear part is the
    // identity.
    const TDrawSpec plain(&position, 0.5f, 1.0f, 3);
    const TDrawSpec scaled(&position, 1.0f, 2.0f, 0);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(plain.mMatrix.At(r, c), r == c ? 1.0f : 0.0f);
            // Scale 2 shows only on the diagonal; the third column of rows 0 and 1 stays 0.
            EXPECT_EQ(scaled.mMatrix.At(r, c), r == c ? 2.0f : 0.0f);
        }
    // The position (10, 20) goes unscaled into row 2, which ends in 1.
    EXPECT_EQ(scaled.mMatrix.At(2, 0), 10.0f);
    EXPECT_EQ(scaled.mMatrix.At(2, 1), 20.0f);
    EXPECT_EQ(scaled.mMatrix.At(2, 2), 1.0f);
    EXPECT_EQ(plain.mAlpha, 0.5f);
    EXPECT_EQ(plain.mFlags, 3);
    // With no blend mode given the spec holds -1, its colour is opaque white and its source
    // rectangle is empty.
    EXPECT_EQ(plain.mBlendMode, -1);
    EXPECT_EQ(plain.mColor.red, 1.0f);
    EXPECT_EQ(plain.mColor.alpha, 1.0f);
    EXPECT_EQ(plain.mSourceRect, TRect());
}

struct TCombineCase {
    int childFlags, parentFlags, expectFlags;
    int childBlend, parentBlend, expectBlend;
};

TEST(DrawSpec, CombineFlipsAndBlendModes)
{
    // Flip bits 1 and 2 combine as an exclusive or (1 with 3 gives 2, 2 with 1 gives 3), while
    // bits 4 and 8 stay the child's own. A child blend of -1 takes the parent's mode; any other
    // child mode is kept.
    const TCombineCase cases[] = {
        {1, 3, 2, -1, 2, 2}, // horizontal flips cancel, vertical comes from the parent
        {0, 12, 0, 0, 2, 0}, // the parent's layout flags never reach the child
        {4 | 8, 0, 12, 3, -1, 3},
        {2, 1, 3, -1, -1, -1}, // nothing to inherit
    };
    for (const TCombineCase& c : cases) {
        TDrawSpec child(nullptr, 1, 1, c.childFlags);
        TDrawSpec parent(nullptr, 1, 1, c.parentFlags);
        child.mBlendMode = c.childBlend;
        parent.mBlendMode = c.parentBlend;
        TDrawSpec out;
        child.Combine(out, parent);
        EXPECT_EQ(out.mFlags, c.expectFlags) << c.childFlags << " under " << c.parentFlags;
        EXPECT_EQ(out.mBlendMode, c.expectBlend);
    }
}

TEST(DrawSpec, CombineMultipliesAlphaAndAppliesTheChildTransformFirst)
{
    const TVec2 childPos(5, 0);
    const TVec2 parentPos(100, 50);
    TDrawSpec child(&childPos, 0.5f, 1, 8);
    child.mAnchor = TVec2(3, 4);
    child.mColor = TColor(0.2f, 0.3f, 0.4f, 0.5f);
    TDrawSpec parent(&parentPos, 0.5f, 2, 0);
    parent.mColor = TColor(1, 0, 0, 1);

    TDrawSpec out;
    // Combine writes into out and returns that same record.
    const TDrawSpec& result = child.Combine(out, parent);
    EXPECT_EQ(&result, &out);
    // Alphas multiply: 0.5 times 0.5.
    EXPECT_FLOAT_EQ(out.mAlpha, 0.25f);
    // (1, 1) -> child (6, 1) -> parent scale 2 and move: (112, 52).
    const TVec2 p = out.mMatrix.Transform(TVec2(1, 1));
    EXPECT_FLOAT_EQ(p.x, 112);
    EXPECT_FLOAT_EQ(p.y, 52);
    // Anchor and colour are the child's; the parent's red does not tint the result, so green stays
    // 0.3.
    EXPECT_EQ(out.mAnchor.x, 3);
    EXPECT_EQ(out.mColor.green, 0.3f);

    // In place on the child itself gives the same record.
    child.Combine(child, parent);
    // out and child are the same object here, and the result still matches the separate record
    // above.
    EXPECT_FLOAT_EQ(child.mAlpha, 0.25f);
    EXPECT_FLOAT_EQ(child.mMatrix.Transform(TVec2(1, 1)).x, 112);
}

TEST(QuadVertices, FillsPositionsColoursAndTextureCoordinates)
{
    const TVec2 position(10, 20);
    // Scale 2 at (10, 20): the corner (4, 3) maps to (18, 26) before the (100, 200) offset is
    // added.
    const TDrawSpec spec(&position, 1, 2, 0);
    TVec2 corners[4] = {TVec2(0, 0), TVec2(4, 0), TVec2(4, 3), TVec2(0, 3)};
    const TVec2 uv[2] = {TVec2(0.25f, 0.5f), TVec2(0.75f, 1.0f)};
    const TColor tint(1.2f, 0.5f, 0.0f, 0.1f);
    TTexturedVertex v[4];
    // The arguments are the offset, the vertices filled, the corners (rewritten with their
    // transformed positions), the uv rectangle as two corners, the spec, the alpha and the tint.
    FillQuadVertices(TVec2(100, 200), v, corners, uv, spec, 0.25f, &tint);

    const float x[4] = {10, 18, 18, 10};
    const float y[4] = {20, 20, 26, 26};
    // The uv pair gives the top-left and bottom-right texture corners, spread over the quad's four
    // corners in the same order.
    const float u[4] = {0.25f, 0.75f, 0.75f, 0.25f};
    const float vv[4] = {0.5f, 0.5f, 1.0f, 1.0f};
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(v[k].x, x[k] + 100) << k;
        EXPECT_FLOAT_EQ(v[k].y, y[k] + 200) << k;
        EXPECT_FLOAT_EQ(corners[k].x, x[k]) << "corners are overwritten";
        EXPECT_FLOAT_EQ(v[k].z, 0.1f);
        EXPECT_FLOAT_EQ(v[k].reserved, 0.5f);
        EXPECT_EQ(v[k].specular, 0xFF000000u);
        EXPECT_FLOAT_EQ(v[k].u, u[k]);
        EXPECT_FLOAT_EQ(v[k].v, vv[k]);
        // Red 1.2 wraps to 50 (306 mod 256); the tint's own alpha is unused;
        // 0.25 * 255 = 63.75 truncates to 63.
        EXPECT_EQ(v[k].diffuse, TColor32(50, 127, 0, 63).Value());
    }
}

TEST(QuadVertices, AlphaIsClampedWhileColoursWrap)
{
    struct TCase {
        float alpha;
        float red;
        uint32_t expectAlpha;
        uint32_t expectRed;
    };
    // Alpha clamps: 1.5 gives 255, -0.5 gives 0, and 0.5 gives 127.5, truncated to 127. Red wraps
    // modulo 256: -255 gives 1 and 510 gives 254.
    const TCase cases[] = {{1.5f, 1.0f, 255, 255}, {-0.5f, -1.0f, 0, 1}, {0.5f, 2.0f, 127, 254}};
    for (const TCase& c : cases) {
        TVec2 corners[4];
        const TVec2 uv[2] = {TVec2(0, 0), TVec2(1, 1)};
        const TColor tint(c.red, 0, 0, 1);
        TTexturedVertex v[4];
        FillQuadVertices(TVec2(), v, corners, uv, TDrawSpec(), c.alpha, &tint);
        // The diffuse value packs alpha in the top byte and red in the byte below it.
        EXPECT_EQ(v[0].diffuse >> 24, c.expectAlpha) << c.alpha;
        EXPECT_EQ((v[0].diffuse >> 16) & 0xFF, c.expectRed) << c.red;
    }
}

TEST(VertexSource, DescriptorFollowsItsHandle)
{
    TTexturedVertex quad[4];
    TVertexSource source;
    EXPECT_FALSE(source.IsValid());
    // InitTextured records the array and its count.
    source.InitTextured(quad, 4);
    EXPECT_EQ(source.GetKind(), kVertexTextured);
    EXPECT_EQ(source.GetVertices(), quad);
    source.SetCount(3);
    EXPECT_EQ(source.GetCount(), 3);
    TVectorVertex glyph[2];
    // Calling InitVector on the same source switches its kind.
    source.InitVector(glyph, 2);
    EXPECT_EQ(source.GetKind(), kVertexVector);
    source.Free();
    // Free leaves the source invalid with a count of 0.
    EXPECT_FALSE(source.IsValid());
    EXPECT_EQ(source.GetCount(), 0);
}

} // namespace
