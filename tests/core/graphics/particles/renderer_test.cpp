/*
 * Tests of the 2D particle renderer and the particle collection. Records are hand-built 10-float
 * arrays in the renderer's member layout; Render passes pointers to them as a live list with an
 * offset, alpha and capacity, and the fixture's recording target captures the draws. The tests
 * check the geometry from position, up, scale and offset, the vertex colour, depth and UVs,
 * indexed and listed drawing, the shared buffers' growth and release, and animated-sheet frames. A
 * final test walks TParticleCollection through spawn, kill and reinit.
 */
#include "core/graphics/particles/2dparticlerenderer.h"
#include "core/graphics/sprites/animatedtexture.h"
#include "core/graphics/textures/texture.h"

#include "particletestsupport.h"

#include <array>
#include <cmath>
#include <limits>

namespace hmtest {
namespace {

// One particle record of the renderer's members.
struct TRecord {
    // Position 2, up 2, scale 1, colour 4, frame 1: the order the renderer's init script
    // allocates.
    std::array<float, 10> f;
};

TRecord MakeRecord(TVec2 position, TVec2 up = {0, -1}, float scale = 1, TColor colour = {1, 1, 1, 1},
                   float frame = 0)
{
    return {{position.x, position.y, up.x, up.y, scale, colour.red, colour.green, colour.blue, colour.alpha,
             frame}};
}

// live holds pointers into records, so records must stay alive and unresized for the call.
void Render(T2dParticleRenderer& renderer, std::vector<TRecord>& records, TVec3 offset = {0, 0, 0},
            int capacity = 8, float alpha = 1)
{
    TParticleList live;
    for (TRecord& record : records)
        live.push_back(record.f.data());
    renderer.Render(&offset, alpha, live, capacity);
}

using TCorners = std::array<std::array<float, 2>, 4>;

// Reads four vertices starting at first, one quad's corners.
TCorners Corners(const std::vector<TTexturedVertex>& vertices, size_t first = 0)
{
    TCorners corners;
    for (size_t i = 0; i < 4; ++i)
        corners[i] = {vertices[first + i].x, vertices[first + i].y};
    return corners;
}

class ParticleRendererTest : public ParticleTest {
protected:
    // A 64 x 16 sheet of four frames, each of its own size and
    // registration point.
    std::shared_ptr<TAnimatedTexture> MakeSheet()
    {
        files.PutSheet("fx/twinkle.png", 64, 16, [](int, int) { return 0xFFFFFFFFu; });
        files.PutText("fx/twinkle.xml", R"(<sequence name="twinkle">
  <img name="twinkle.png" w="64" h="16"/>
  <framelist>
    <frame x="0" y="0" w="16" h="16" regx="8" regy="8"/>
    <frame x="16" y="0" w="8" h="12" regx="2" regy="3"/>
    <frame x="32" y="0" w="16" h="16" regx="8" regy="8"/>
    <frame x="48" y="0" w="16" h="16" regx="8" regy="8"/>
  </framelist>
</sequence>)");
        return TAnimatedTexture::Get("fx/twinkle.xml");
    }
};

TEST_F(ParticleRendererTest, QuadsFollowPositionUpScaleAndOffset)
{
    struct Case {
        const char* what;
        TRecord record;
        TVec3 offset;
        TCorners corners; // vertices 0 to 3: top-left, top-right, bottom-left, bottom-right of the texture
    };
    // A 16 x 8 texture at scale 2 spans 32 x 16 around (100, 50): 84 to 116 and 42 to 58, each
    // shifted by -0.5. With the offset case, 16 x 8 at the origin plus (10, 20) spans 2 to 18 and
    // 16 to 24, giving 1.5 to 17.5 and 15.5 to 23.5.
    const Case cases[] = {
        {"scale 2 doubles the 16 x 8 texture",
         MakeRecord({100, 50}, {0, -1}, 2),
         {0, 0, 0},
         {{{83.5f, 41.5f}, {115.5f, 41.5f}, {83.5f, 57.5f}, {115.5f, 57.5f}}}},
        {"up (1, 0) turns it a quarter clockwise",
         MakeRecord({100, 50}, {1, 0}),
         {0, 0, 0},
         {{{103.5f, 41.5f}, {103.5f, 57.5f}, {95.5f, 41.5f}, {95.5f, 57.5f}}}},
        {"a longer up scales it",
         MakeRecord({100, 50}, {0, -2}),
         {0, 0, 0},
         {{{83.5f, 41.5f}, {115.5f, 41.5f}, {83.5f, 57.5f}, {115.5f, 57.5f}}}},
        {"the offset moves it",
         MakeRecord({0, 0}),
         {10, 20, 0},
         {{{1.5f, 15.5f}, {17.5f, 15.5f}, {1.5f, 23.5f}, {17.5f, 23.5f}}}},
    };
    T2dParticleRenderer renderer;
    renderer.SetTexture(TTexture::Create(16, 8, true));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TRecord> records = {c.record};
        // Draws are cleared per case, so draws[0] is this case's draw.
        target.draws.clear();
        Render(renderer, records, c.offset);
        ASSERT_EQ(target.draws.size(), 1u);
        EXPECT_EQ(Corners(target.draws[0].vertices), c.corners);
    }
}

TEST_F(ParticleRendererTest, VerticesCarryColourDepthAndTextureCorners)
{
    T2dParticleRenderer renderer;
    auto texture = TTexture::Create(16, 16, true);
    renderer.SetTexture(texture);
    const float values[1] = {3.7f};
    // 3.7 reaches the renderer as blend mode 3; an unknown option name changes nothing.
    renderer.SetOption("blendmode", values);
    const float ignored[1] = {1};
    renderer.SetOption("other", ignored);
    std::vector<TRecord> records = {MakeRecord({1, 1}, {0, -1}, 1, {1, 0.5f, 0.25f, 0.5f}),
                                    MakeRecord({9, 9}, {0, -1}, 1, {0, 0, 1, 1})};
    Render(renderer, records, {0, 0, 0.25f});
    Render(renderer, records, {0, 0, 0}, 8, 0.5f);
    ASSERT_EQ(target.draws.size(), 2u);
    const TRecordingTarget::TDraw& draw = target.draws[0];
    EXPECT_EQ(draw.texture, texture);
    EXPECT_EQ(draw.blendMode, 3);
    // Each render sets its mode and then sets 0 again, so two renders record 3, 0, 3, 0.
    EXPECT_EQ(target.blendModes, std::vector<int>({3, 0, 3, 0}));
    EXPECT_EQ(draw.primitive, 4);
    ASSERT_TRUE(draw.indexed);
    // One triangle list with two triangles per quad, (0, 1, 2) and (1, 3, 2), offset by 4 for each
    // later quad.
    EXPECT_EQ(draw.indices, std::vector<uint16_t>({0, 1, 2, 1, 3, 2, 4, 5, 6, 5, 7, 6}));
    ASSERT_EQ(draw.vertices.size(), 8u);
    const float u[4] = {0, 1, 0, 1}, v[4] = {0, 0, 1, 1};
    for (size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const TTexturedVertex& vertex = draw.vertices[i];
        // Alpha 0.5 is byte 127 (127.5 truncated); green 127, blue 63.
        EXPECT_EQ(vertex.diffuse, i < 4 ? 0x7FFF7F3Fu : 0xFF0000FFu);
        // The second render passes alpha 0.5, which scales each colour alpha: 0.5 becomes 0.25
        // (byte 0x3F) and 1 becomes 0.5 (0x7F); red, green and blue stay as they were.
        EXPECT_EQ(target.draws[1].vertices[i].diffuse, i < 4 ? 0x3FFF7F3Fu : 0x7F0000FFu);
        EXPECT_EQ(vertex.specular, 0xFFFFFFFFu);
        EXPECT_EQ(vertex.reserved, 0.5f);
        // Depth comes from the offset's z.
        EXPECT_EQ(vertex.z, 0.25f);
        EXPECT_EQ(vertex.u, u[i % 4]);
        EXPECT_EQ(vertex.v, v[i % 4]);
    }
}

TEST_F(ParticleRendererTest, BrokenIndexedVerticesDrawSixVerticesAQuad)
{
    // The setting is read when the renderer is made, so it must be set first.
    SetSetting("brokenindexedverts", "1");
    T2dParticleRenderer renderer;
    EXPECT_TRUE(renderer.IsIndexedDrawingOff());
    renderer.SetTexture(TTexture::Create(16, 8, true));
    std::vector<TRecord> records = {MakeRecord({100, 50}, {0, -1}, 2), MakeRecord({0, 0})};
    Render(renderer, records);
    ASSERT_EQ(target.draws.size(), 1u);
    const TRecordingTarget::TDraw& draw = target.draws[0];
    EXPECT_FALSE(draw.indexed);
    EXPECT_EQ(T2dParticleRenderer::GetIndexCount(), 0u);
    ASSERT_EQ(draw.vertices.size(), 12u);
    // Corners 0, 1, 2 and 1, 3, 2.
    const float x[6] = {83.5f, 115.5f, 83.5f, 115.5f, 115.5f, 83.5f};
    const float y[6] = {41.5f, 41.5f, 57.5f, 41.5f, 57.5f, 57.5f};
    const float u[6] = {0, 1, 0, 1, 1, 0}, v[6] = {0, 0, 1, 0, 1, 1};
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(draw.vertices[i].x, x[i]);
        EXPECT_EQ(draw.vertices[i].y, y[i]);
        EXPECT_EQ(draw.vertices[i].u, u[i]);
        EXPECT_EQ(draw.vertices[i].v, v[i]);
    }
}

TEST_F(ParticleRendererTest, SharedBuffersGrowToTwiceTheNeedAndGoWithTheLastRenderer)
{
    {
        T2dParticleRenderer first;
        T2dParticleRenderer second;
        std::vector<TRecord> records = {MakeRecord({0, 0})};
        // Capacity 10 grows the shared buffers to twice the need: 2 * 4 * 10 = 80 vertices and 2 *
        // 6 * 10 = 120 indices.
        Render(first, records, {0, 0, 0}, 10);
        EXPECT_EQ(T2dParticleRenderer::GetVertexCapacity(), 80u);
        EXPECT_EQ(T2dParticleRenderer::GetIndexCount(), 120u);
        // A smaller capacity never shrinks them; capacity 50 grows them to 2 * 4 * 50 = 400.
        Render(second, records, {0, 0, 0}, 5);
        EXPECT_EQ(T2dParticleRenderer::GetVertexCapacity(), 80u);
        Render(second, records, {0, 0, 0}, 50);
        EXPECT_EQ(T2dParticleRenderer::GetVertexCapacity(), 400u);
        // A renderer without indexed drawing that grows the vertices drops
        // the indices; an indexed one later builds them again.
        SetSetting("brokenindexedverts", "1");
        T2dParticleRenderer listed;
        Render(listed, records, {0, 0, 0}, 100);
        EXPECT_EQ(T2dParticleRenderer::GetIndexCount(), 0u);
        target.draws.clear();
        Render(first, records, {0, 0, 0}, 10);
        EXPECT_EQ(target.draws.at(0).indices.size(), 6u);
        // Capacity 10 needs at least 6 * 10 indices again.
        EXPECT_GE(T2dParticleRenderer::GetIndexCount(), 60u);
    }
    // With every renderer of the block destroyed, both shared buffers are released.
    EXPECT_EQ(T2dParticleRenderer::GetVertexCapacity(), 0u);
    EXPECT_EQ(T2dParticleRenderer::GetIndexCount(), 0u);
}

TEST_F(ParticleRendererTest, AnimatedTexturesShowEachParticlesFrameClamped)
{
    auto sheet = MakeSheet();
    ASSERT_NE(sheet, nullptr);
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float frame;
        float uLeft, uRight, vBottom;
    };
    // The sheet is four 16-wide frames on a 64-wide image, so each frame spans a quarter of u. 2.9
    // truncates to frame 2, 9 clamps to frame 3, and -2 and NaN both fall to frame 0.
    const Case cases[] = {
        {2, 0.5f, 0.75f, 1}, {2.9f, 0.5f, 0.75f, 1}, {9, 0.75f, 1, 1}, {-2, 0, 0.25f, 1}, {kNaN, 0, 0.25f, 1},
    };
    T2dParticleRenderer renderer;
    renderer.SetTexture(sheet);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        std::vector<TRecord> records = {MakeRecord({50, 50}, {0, -1}, 1, {1, 1, 1, 1}, c.frame)};
        target.draws.clear();
        Render(renderer, records);
        ASSERT_EQ(target.draws.size(), 1u);
        const std::vector<TTexturedVertex>& vertices = target.draws[0].vertices;
        EXPECT_EQ(vertices[0].u, c.uLeft);
        EXPECT_EQ(vertices[0].v, 0);
        EXPECT_EQ(vertices[3].u, c.uRight);
        EXPECT_EQ(vertices[3].v, c.vBottom);
    }
}

TEST_F(ParticleRendererTest, AnimatedParticlesTakeTheFrameSizeAndRegistration)
{
    auto sheet = MakeSheet();
    ASSERT_NE(sheet, nullptr);
    std::vector<TRecord> records = {MakeRecord({100, 100}, {0, -1}, 2, {1, 1, 1, 1}, 1)};
    {
        T2dParticleRenderer plain;
        plain.SetTexture(sheet);
        Render(plain, records);
    }
    SetSetting("animatedparticles", "1");
    {
        T2dParticleRenderer framed;
        framed.SetTexture(sheet);
        Render(framed, records);
    }
    ASSERT_EQ(target.draws.size(), 2u);
    // Off: frame 0's 16 x 16 size at the position.
    EXPECT_EQ(Corners(target.draws[0].vertices),
              (TCorners{{{83.5f, 83.5f}, {115.5f, 83.5f}, {83.5f, 115.5f}, {115.5f, 115.5f}}}));
    // On: the 8 x 12 frame, its registration point where frame 0's would be:
    // the centre moves by ((8 - 2) + (8 - 16) / 2, (8 - 3) + (12 - 16) / 2) x 2.
    EXPECT_EQ(Corners(target.draws[1].vertices),
              (TCorners{{{95.5f, 93.5f}, {111.5f, 93.5f}, {95.5f, 117.5f}, {111.5f, 117.5f}}}));
}

TEST_F(ParticleRendererTest, APlainSystemAfterAnAnimatedOneHasWholeTextureCorners)
{
    auto sheet = MakeSheet();
    ASSERT_NE(sheet, nullptr);
    T2dParticleRenderer animated;
    animated.SetTexture(sheet);
    T2dParticleRenderer plain;
    plain.SetTexture(TTexture::Create(16, 16, true));
    std::vector<TRecord> records = {MakeRecord({10, 10}, {0, -1}, 1, {1, 1, 1, 1}, 2),
                                    MakeRecord({20, 20}, {0, -1}, 1, {1, 1, 1, 1}, 1)};
    Render(animated, records);
    Render(plain, records);
    ASSERT_EQ(target.draws.size(), 2u);
    // 0.75 is the right edge of frame 2 on the sheet; the plain renderer's draw that follows must
    // not inherit frame UVs from it.
    EXPECT_EQ(target.draws[0].vertices[1].u, 0.75f);
    const float u[4] = {0, 1, 0, 1}, v[4] = {0, 0, 1, 1};
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(target.draws[1].vertices[i].u, u[i % 4]);
        EXPECT_EQ(target.draws[1].vertices[i].v, v[i % 4]);
    }
}

TEST_F(ParticleRendererTest, NothingIsDrawnWithoutParticlesOrCapacity)
{
    T2dParticleRenderer renderer;
    std::vector<TRecord> none;
    Render(renderer, none);
    std::vector<TRecord> one = {MakeRecord({0, 0})};
    // Capacity 0 draws nothing even with a live particle.
    Render(renderer, one, {0, 0, 0}, 0);
    EXPECT_TRUE(target.draws.empty());
    EXPECT_EQ(renderer.GetInitScript(),
              TString("pPosition = Allocate(2);\npUp = Allocate(2);\npScale = "
                      "Allocate(1);\npColor = Allocate(4);\npFrame = Allocate(1);\n"));
}

TEST_F(ParticleRendererTest, TheCollectionRecyclesRecordsThroughItsLists)
{
    TParticleCollection collection;
    // Three records of 4 floats each; the stride is 16, the record size in bytes.
    ASSERT_TRUE(collection.Init(3, 4, nullptr));
    EXPECT_EQ(collection.GetStride(), 16);
    float* first = collection.Spawn();
    float* second = collection.Spawn();
    EXPECT_EQ(first, collection.GetRecord(0));
    EXPECT_EQ(second, collection.GetRecord(1));
    collection.Kill(collection.GetLive().begin());
    EXPECT_EQ(collection.GetLiveCount(), 1);
    // Killed records go to the end of the free list.
    EXPECT_EQ(collection.GetFree().back(), first);
    // Spawn takes free records from the front of the list: record 2 comes before the recycled
    // first record, and a full collection gives nullptr.
    EXPECT_EQ(collection.Spawn(), collection.GetRecord(2));
    EXPECT_EQ(collection.Spawn(), first);
    EXPECT_EQ(collection.Spawn(), nullptr);
    // An Init that fails leaves the collection empty, capacity 0.
    EXPECT_FALSE(collection.Init(1 << 20, 1024, nullptr));
    EXPECT_EQ(collection.GetCapacity(), 0);
    std::vector<float> buffer(8);
    // Given a buffer of capacity times floats per record, records are placed in that buffer
    // instead of being allocated.
    ASSERT_TRUE(collection.Init(2, 4, buffer.data()));
    EXPECT_EQ(collection.Spawn(), buffer.data());
    collection.Reset();
    EXPECT_EQ(collection.GetCapacity(), 0);
}

} // namespace
} // namespace hmtest
