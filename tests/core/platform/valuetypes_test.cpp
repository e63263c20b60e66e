/*
 * Pins down the arithmetic and packing rules of the platform value types with table-driven gtest
 * cases. It covers component-wise vector operators, colour inequality and the float-to-packed
 * 32-bit colour conversion, then half-open rectangle tests with union and intersection, then
 * row-vector matrix transforms and the projection matrix. Each case table pairs inputs with exact
 * expected outputs, and the loops add SCOPED_TRACE or streamed context so a failing row names
 * itself. The expectations record edge behaviour as it stands, such as unclamped colour channels
 * spilling into neighbouring bytes and unnormalised intersections, so changing those rules means
 * changing these tables.
 */
#include "core/platform/color.h"
#include "core/platform/mat.h"
#include "core/platform/rect.h"
#include "core/platform/vec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

TEST(TVec, ComponentArithmetic)
{
    // (1,2) plus (3,4) is (4,6), and doubling gives (8,12).
    TVec2 a(1, 2);
    a += TVec2(3, 4);
    a *= 2;
    EXPECT_EQ(a.x, 8);
    EXPECT_EQ(a.y, 12);
    const TVec2 n = -a;
    EXPECT_EQ(n.x, -8);
    // Scalar multiplication binds first: (3,4)·0.5 is (1.5,2), and adding (1,2) gives (2.5,4).
    const TVec2 s = TVec2(1, 2) + TVec2(3, 4) * 0.5f;
    EXPECT_EQ(s.x, 2.5f);
    EXPECT_EQ(s.y, 4);

    // Builds (1,2,1) from a 2-vector plus z; adding (1,1,0) and subtracting (0,3,0) leaves
    // (2,0,1).
    TVec3 p(TVec2(1, 2), 1);
    p += TVec3(1, 1, 0);
    p -= TVec3(0, 3, 0);
    EXPECT_EQ(p.x, 2);
    EXPECT_EQ(p.y, 0);
    EXPECT_EQ(p.z, 1);
    const TVec3 d = TVec3(5, 5, 5) - TVec3(1, 2, 3) + TVec3(0, 0, 1);
    EXPECT_EQ(d.z, 3);
    // A default-constructed TVec4 is expected to be zeroed, w included.
    EXPECT_EQ(TVec4().w, 0);
}

TEST(TColor, InequalityCountsNaNAsDifferent)
{
    TColor a;
    a.Set(1, 0.5f, 0, 1);
    TColor b(a);
    EXPECT_FALSE(a != b);
    b.blue = 0.25f;
    EXPECT_TRUE(a != b);
    b = a;
    b.alpha = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(a != b);
    // NaN compares unequal to everything, itself included, so a colour holding NaN differs even
    // from itself.
    EXPECT_TRUE(b != b);
}

TEST(TColor32, FromFloatColourTruncatesAndSpills)
{
    struct Case {
        TColor color;
        uint32_t value;
    };
    // Each float channel is multiplied by 255, truncated toward zero and packed as alpha, red,
    // green, blue from the high byte down: (1,0.5,0,1) gives FF, 7F (127.5 truncated), 00 and FF.
    // 0.999·255 is 254.745, so FE, and 0.5/255 scales to 0.5, which truncates to 0.
    const Case cases[] = {
        {TColor(1, 0.5f, 0, 1), 0xFFFF7F00u},
        {TColor(0, 0, 0, 0), 0x00000000u},
        {TColor(1, 1, 1, 1), 0xFFFFFFFFu},
        {TColor(0.999f, 0, 0.5f / 255, 0), 0x00FE0000u},
        // Not clamped: 2 × 255 = 0x1FE reaches into the alpha byte.
        {TColor(2, 0, 0, 0), 0x01FE0000u},
        // -1.02 truncates to -1, whose bits cover every channel.
        {TColor(0, 0, -0.004f, 0), 0xFFFFFFFFu},
        {TColor(0, 0, std::numeric_limits<float>::quiet_NaN(), 0), 0x00000000u},
    };
    for (const Case& c : cases) {
        // The expected value in hex identifies which row failed.
        SCOPED_TRACE(testing::Message() << std::hex << c.value);
        EXPECT_EQ(TColor32(c.color).Value(), c.value);
    }
}

TEST(TColor32, ChannelsTakeTheirLowBytes)
{
    EXPECT_EQ(TColor32().Value(), 0u);
    // Arguments run red, green, blue, alpha, while the packed value puts alpha in the top byte.
    EXPECT_EQ(TColor32(0x12, 0x34, 0x56, 0x78).Value(), 0x78123456u);
    // Only the low byte of each integer channel is kept: 0x112 becomes 0x12, -1 becomes 0xFF and
    // 256 becomes 0, so nothing spills as it does from the float constructor.
    EXPECT_EQ(TColor32(0x112, -1, 0, 256).Value(), 0x0012FF00u);

    TColor32 c(0x80402010u);
    EXPECT_EQ(c.GetAlpha(), 0x80);
    EXPECT_EQ(c.GetRed(), 0x40);
    EXPECT_EQ(c.GetGreen(), 0x20);
    EXPECT_EQ(c.GetBlue(), 0x10);
    // Setters also keep only the low byte, so 0x1AB stores AB and the other channels stay as they
    // were.
    c.SetAlpha(0x1AB);
    EXPECT_EQ(c.Value(), 0xAB402010u);
    c.SetRed(-1);
    EXPECT_EQ(c.Value(), 0xABFF2010u);
    c.SetGreen(0);
    EXPECT_EQ(c.Value(), 0xABFF0010u);
    c.SetBlue(0x7F);
    EXPECT_EQ(c.Value(), 0xABFF007Fu);
}

TEST(TRect, ContainsIsHalfOpen)
{
    // Right and bottom edges are exclusive: 0 to 9 lie inside a 10-wide rectangle and 10 does not.
    // A zero-size rectangle contains nothing, not even its own corner.
    const TRect r(0, 0, 10, 10);
    struct Case {
        TPoint p;
        bool inside;
    };
    const Case cases[] = {
        {{0, 0}, true},   {{9, 9}, true},   {{10, 5}, false},
        {{5, 10}, false}, {{-1, 5}, false}, {{5, -1}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.Contains(c.p), c.inside) << c.p.x << "," << c.p.y;
    EXPECT_FALSE(TRect(5, 5, 5, 5).Contains({5, 5}));
    EXPECT_TRUE(IsSamePoint({3, 4}, {3, 4}));
    EXPECT_FALSE(IsSamePoint({3, 4}, {4, 3}));
}

TEST(TRect, UnionAndIntersect)
{
    struct Case {
        TRect a;
        TRect b;
        TRect united;
        TRect common;
    };
    // Union takes the smaller left and top and the larger right and bottom. Intersection takes the
    // larger left and top and the smaller right and bottom without reordering them. So
    // (-5,-5,-1,-1) with (-3,-10,2,-2) intersect to (-3,-5,-1,-2).
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 15, 15}, {0, 0, 15, 15}, {5, 5, 10, 10}},
        // Disjoint: the intersection is left unnormalised.
        {{0, 0, 10, 10}, {20, 20, 30, 30}, {0, 0, 30, 30}, {20, 20, 10, 10}},
        {{0, 0, 10, 10}, {2, 3, 4, 5}, {0, 0, 10, 10}, {2, 3, 4, 5}},
        // An empty rectangle still takes part in the union.
        {{0, 0, 0, 0}, {5, 5, 8, 8}, {0, 0, 8, 8}, {5, 5, 0, 0}},
        {{-5, -5, -1, -1}, {-3, -10, 2, -2}, {-5, -10, 2, -1}, {-3, -5, -1, -2}},
    };
    for (const Case& c : cases) {
        TRect u;
        u.Union(c.a, c.b);
        EXPECT_EQ(u, c.united);
        TRect i;
        i.Intersect(c.a, c.b);
        EXPECT_EQ(i, c.common);
    }
    TRect copy;
    copy.Assign(cases[0].a);
    EXPECT_EQ(copy, cases[0].a);
}

namespace {

// The tolerance absorbs float sin and cos of π/2, which are not exactly 0 and 1.
void ExpectPoint(const TVec2& p, float x, float y)
{
    EXPECT_NEAR(p.x, x, 1e-5f);
    EXPECT_NEAR(p.y, y, 1e-5f);
}

constexpr float kHalfPi = std::numbers::pi_v<float> / 2;

} // namespace

TEST(TMat3, TransformRotateAndScale)
{
    struct Case {
        const char* name;
        TMat3 m;
        TVec2 in;
        TVec2 out;
    };
    // Row 2 holds the translation (5,7), so a point maps as (x,y,1)·M.
    TMat3 placed(1, 0, 0, 0, 1, 0, 5, 7, 1);
    TMat3 turned = placed;
    // Rotate changes only the linear part and keeps the translation: (1,0) turns to (0,1), then
    // (5,7) is added to give (5,8).
    turned.Rotate(kHalfPi);
    TMat3 grown = placed;
    grown.Scale(2);
    TMat3 turnedThenGrown = turned;
    // Scaling after the turn: (1,0) turns to (0,1), scales to (0,3) and moves to (5,10).
    turnedThenGrown.Scale(3);
    TMat3 identityTurned;
    identityTurned.Rotate(0.5f);
    // MakeRotation(π/2) sends (1,0) to (0,1) and (0,1) to (-1,0), so a positive angle turns x
    // toward y.
    const Case cases[] = {
        {"identity", TMat3(), {3, -4}, {3, -4}},
        {"rotation", TMat3::MakeRotation(kHalfPi), {1, 0}, {0, 1}},
        {"rotation y", TMat3::MakeRotation(kHalfPi), {0, 1}, {-1, 0}},
        {"translation kept", turned, {0, 0}, {5, 7}},
        {"turned about its origin", turned, {1, 0}, {5, 8}},
        {"scaled about its origin", grown, {1, 1}, {7, 9}},
        {"turned then scaled", turnedThenGrown, {1, 0}, {5, 10}},
        {"identity rotate",
         identityTurned,
         {1, 1},
         {std::cos(0.5f) - std::sin(0.5f), std::sin(0.5f) + std::cos(0.5f)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectPoint(c.m.Transform(c.in), c.out.x, c.out.y);
    }
    // Rotating leaves the homogeneous column alone: (2,2) stays 1 and (0,2) stays 0.
    EXPECT_EQ(turned.Row(2).z, 1);
    EXPECT_EQ(turned.At(0, 2), 0);
}

TEST(TMat3, ProductsComposeRowVectorTransforms)
{
    const TMat3 a(2, 1, 0, -1, 3, 0, 4, 5, 1);
    const TMat3 b(0, 1, 0, 1, 0, 0, -2, 6, 1);
    const TMat3 ab = a * b;
    // p·A·B applies A first.
    for (const TVec2& p : {TVec2(0, 0), TVec2(1, 0), TVec2(-2, 3)}) {
        const TVec2 expected = b.Transform(a.Transform(p));
        ExpectPoint(ab.Transform(p), expected.x, expected.y);
    }
    const TMat3 full(1, 2, 3, 4, 5, 6, 7, 8, 9);
    const TMat3 square = full * full;
    // This is a plain 3×3 product: row 0 is 1·(1,2,3) + 2·(4,5,6) + 3·(7,8,9) = (30,36,42).
    const float expected[3][3] = {{30, 36, 42}, {66, 81, 96}, {102, 126, 150}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(square.At(r, c), expected[r][c]) << r << c;

    const TMat3 linear = TMat3::MultiplyLinear(full, full);
    // MultiplyLinear multiplies only the upper-left 2×2 blocks: [[1,2],[4,5]] squared is
    // [[9,12],[24,33]]. Column 2 of those rows is zero, and row 2 comes through as the operands'
    // (7,8,9).
    const float expectedLinear[3][3] = {{9, 12, 0}, {24, 33, 0}, {7, 8, 9}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(linear.At(r, c), expectedLinear[r][c]) << r << c;

    TMat3 self = full;
    // Self-assignment must leave the contents intact.
    self = self;
    EXPECT_EQ(self.At(2, 2), 9);
}

TEST(TMat4, MakeProjection)
{
    struct Case {
        const char* name;
        float nearZ, farZ, fov, aspect;
        TVec2 offset;
        float m00, m11, m20, m21, m22, m32;
    };
    const float pi = std::numbers::pi_v<float>;
    // With fov π/2, tan(fov/2) is 1, so m11 is 1 and m00 is m11 times the aspect, 4/3. With π/3 at
    // aspect 1, both are √3. m22 matches far/(far−near), 101/100 = 1.01, and m32 matches
    // −near·far/(far−near), −1.01. With near 0.5 and far 10 these become 10/9.5 and −5/9.5. Only
    // m20 and m21 vary with the offset, and they are zero when it is zero.
    const Case cases[] = {
        {"centred", 1, 101, kHalfPi, 4.0f / 3, {0, 0}, 4.0f / 3, 1, 0, 0, 1.01f, -1.01f},
        {"edge offset", 1, 101, kHalfPi, 4.0f / 3, {1, 0.5f}, 4.0f / 3, 1, -10000, 1, 1.01f, -1.01f},
        {"negative edges", 1, 101, kHalfPi, 4.0f / 3, {-1, -1}, 4.0f / 3, 1, -10000, -10000, 1.01f, -1.01f},
        {"half offsets",
         0.5f,
         10,
         pi / 3,
         1,
         {0.5f, -0.5f},
         std::sqrt(3.0f),
         std::sqrt(3.0f),
         -1,
         -1,
         10 / 9.5f,
         -5 / 9.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TMat4 m = TMat4::MakeProjection(c.nearZ, c.farZ, c.fov, c.aspect, c.offset);
        const float expected[4][4] = {
            {c.m00, 0, 0, 0}, {0, c.m11, 0, 0}, {c.m20, c.m21, c.m22, 1}, {0, 0, c.m32, 0}};
        for (int r = 0; r < 4; ++r)
            for (int col = 0; col < 4; ++col)
                EXPECT_NEAR(m.At(r, col), expected[r][col], 1e-4f) << r << col;
    }
    // A default TMat4 is expected to be the identity, and self-assignment keeps it so.
    TMat4 identity;
    identity = identity;
    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 4; ++col)
            EXPECT_EQ(identity.At(r, col), r == col ? 1 : 0);
}
