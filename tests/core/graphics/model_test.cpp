/*
 * Tests TModel's reading of ".mesh" files built in memory: the header and word layout, rejection
 * of damaged or misnamed files, and sharing and rereading through the asset registry. Each test
 * writes bytes with Mesh and exposes them under a virtual name, which TModel then opens. The
 * fixture makes its own TAssetManager the registry and removes it and every exposed file
 * afterwards, so names do not carry over between tests.
 */
#include "core/graphics/textures/assetregistry.h"
#include "core/graphics/textures/model.h"
#include "core/platform/assetmanager.h"
#include "core/platform/assetmap.h"
#include "core/platform/filemap.h"
#include "tests/core/graphics/imagefixtures.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

using hmtest::TBytes;

// Little-endian 16-bit word: -500 becomes 0x0C then 0xFE.
void Put16(TBytes& out, int value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

// "TRIS", the counts as stated, then the values as 16-bit words.
TBytes Mesh(int vertexCount, int triangleCount, std::initializer_list<int> words)
{
    // Mesh writes the counts as given without checking them against the words, so damaged files
    // can be built on purpose.
    TBytes out{'T', 'R', 'I', 'S'};
    Put16(out, vertexCount);
    Put16(out, triangleCount);
    for (int w : words)
        Put16(out, w);
    return out;
}

class ModelTest : public testing::Test {
protected:
    void SetUp() override { SetAssetRegistry(&mRegistry); }
    void TearDown() override
    {
        SetAssetRegistry(nullptr);
        ClearFileMap();
    }
    TAssetManager mRegistry;
};

TEST_F(ModelTest, ReadsVerticesInThousandthsAndIndices)
{
    // Two vertices of eight words each, then one triangle of three indices: 16 + 3 = 19 words.
    // Vertex words are read as thousandths and signed, so -32768 becomes -32.768. The checks place
    // x, y, z first, nz sixth, and u, v last.
    const TBytes file =
        Mesh(2, 1, {1000, -500, 0, 0, 0, 1000, 500, 250, -32768, 32767, 1, 0, 0, 0, 0, 0, 0, 1, 1});
    hmtest::ExposeFile("models/quad.mesh", file);
    TModel model;
    ASSERT_TRUE(model.Init("models/quad.mesh"));
    const TMesh* mesh = model.GetMesh();
    ASSERT_EQ(mesh->vertices.size(), 2u);
    const TModelVertex& v = mesh->vertices[0];
    EXPECT_FLOAT_EQ(v.x, 1.0f);
    EXPECT_FLOAT_EQ(v.y, -0.5f);
    EXPECT_FLOAT_EQ(v.z, 0.0f);
    EXPECT_FLOAT_EQ(v.nz, 1.0f);
    EXPECT_FLOAT_EQ(v.u, 0.5f);
    EXPECT_FLOAT_EQ(v.v, 0.25f);
    EXPECT_FLOAT_EQ(mesh->vertices[1].x, -32.768f);
    EXPECT_FLOAT_EQ(mesh->vertices[1].y, 32.767f);
    // Repeated indices are kept as they are; each is below the vertex count of 2.
    EXPECT_EQ(mesh->indices, (std::vector<uint16_t>{0, 1, 1}));
    EXPECT_EQ(mesh->fileName, TString("models/quad.mesh"));

    // Init on the same model replaces the earlier mesh with the empty one.
    const TBytes empty = Mesh(0, 0, {});
    hmtest::ExposeFile("models/empty.mesh", empty);
    ASSERT_TRUE(model.Init("models/empty.mesh"));
    EXPECT_TRUE(model.GetMesh()->vertices.empty());
    EXPECT_TRUE(model.GetMesh()->indices.empty());
}

TEST_F(ModelTest, DamagedFilesDoNotLoad)
{
    struct Case {
        const char* label;
        TBytes bytes;
    };
    // Sizes behind the cases: 3 vertices need 24 words but 8 are given; 1 vertex plus 2 triangles
    // need 8 + 6 = 14 words but 11 are given; index 1 names a vertex past the single one.
    const Case cases[] = {
        {"bad magic", {'T', 'R', 'I', 'X', 0, 0, 0, 0}},
        {"short header", {'T', 'R', 'I', 'S', 1, 0}},
        {"vertex count beyond the file", Mesh(3, 0, {1, 2, 3, 4, 5, 6, 7, 8})},
        {"triangle count beyond the file", Mesh(1, 2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"index out of range", Mesh(1, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1})},
        {"index far out of range", Mesh(0, 1, {0xffff, 0xffff, 0xffff})},
        {"counts at their maximum, no data", Mesh(0xffff, 0xffff, {})},
    };
    for (const Case& c : cases) {
        // Every case reuses one name. Each byte vector lives in the cases array for the whole
        // loop, so the registered data stays valid.
        hmtest::ExposeFile("models/bad.mesh", c.bytes);
        TModel model;
        EXPECT_FALSE(model.Init("models/bad.mesh")) << c.label;
        const TMesh* mesh = model.GetMesh();
        // A failed Init leaves either no mesh or an empty one, never part of the file.
        EXPECT_TRUE(!mesh || (mesh->vertices.empty() && mesh->indices.empty())) << c.label;
        EXPECT_FALSE(TModel::Load("models/bad.mesh")) << c.label;
    }
    TModel model;
    EXPECT_FALSE(model.Init("models/missing.mesh"));
    const TBytes good = Mesh(0, 0, {});
    hmtest::ExposeFile("models/good.bin", good);
    EXPECT_FALSE(model.Init("models/good.bin")) << "a name without .mesh is refused";
}

TEST_F(ModelTest, LoadSharesAndRestoreRereads)
{
    const TBytes first = Mesh(1, 0, {1000, 0, 0, 0, 0, 0, 0, 0});
    hmtest::ExposeFile("models/shared.mesh", first);
    auto model = TModel::Load("models/shared.mesh");
    ASSERT_TRUE(model);
    // A second Load of the same name gives back the same shared object, and the registry holds
    // that object.
    EXPECT_EQ(TModel::Load("models/shared.mesh"), model);
    EXPECT_EQ(ToModel(mRegistry.Find("models/shared.mesh")), model);

    const TBytes second = Mesh(1, 0, {2000, 0, 0, 0, 0, 0, 0, 0});
    // first stays in scope after re-exposing the name, so nothing registered goes stale while the
    // test runs.
    hmtest::ExposeFile("models/shared.mesh", second);
    // Releasing and then restoring every asset rereads the file now under the name: 2000 becomes
    // 2.0.
    mRegistry.ReleaseAll();
    mRegistry.RestoreAll();
    EXPECT_FLOAT_EQ(model->GetMesh()->vertices.at(0).x, 2.0f);

    // Once the file is gone, Restore leaves no mesh or an empty one rather than keeping the old
    // vertices.
    FileMap().erase("models/shared.mesh");
    model->Restore();
    EXPECT_TRUE(model->GetMesh() == nullptr || model->GetMesh()->vertices.empty());
}

TEST_F(ModelTest, AssetTableLoadsMeshes)
{
    RegisterGraphicsAssetLoaders();
    const TBytes file = Mesh(0, 0, {});
    hmtest::ExposeFile("models/table.mesh", file);
    TAssetMap map(&mRegistry);
    // The name is given without an extension, and the test expects the ".mesh" entry to be loaded
    // and shared through the registry.
    map.AddAsset("models/table");
    EXPECT_TRUE(map.HasAsset("models/table.mesh"));
    EXPECT_TRUE(ToModel(mRegistry.Find("models/table.mesh")));
}

} // namespace
