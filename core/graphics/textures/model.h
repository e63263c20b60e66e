#pragma once
// A static triangle mesh read from a ".mesh" file and shared as an asset.
// The engine loads, keeps and reloads meshes; nothing here draws them.
//
// ".mesh" (little-endian, no padding): "TRIS", vertex count V (uint16),
// triangle count T (uint16), V vertices of eight int16 values (x, y, z, nx,
// ny, nz, u, v in thousandths), then T triangles of three uint16 vertex
// indices. Every count is checked against the file and every index against
// V: a damaged file does not load.

#include "core/platform/asset.h"
#include "core/platform/tstring.h"

#include <cstdint>
#include <memory>
#include <vector>

// The renderer's three-dimensional vertex: 32 bytes.
struct TModelVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
static_assert(sizeof(TModelVertex) == 32);

struct TMesh {
    std::vector<TModelVertex> vertices;
    // Three per triangle, each below vertices.size().
    std::vector<uint16_t> indices;
    // Where the mesh came from; the restore reads it again.
    TString fileName;
};

class TModel : public TAsset {
public:
    TModel() = default;

    static TClassId GetClassId() { return reinterpret_cast<TClassId>(&TModel::GetClassId); }
    TString GetClassName() const override { return "TModel"; }
    bool IsKindOf(TClassId id) const override { return id == GetClassId() || TAsset::IsKindOf(id); }

    // The living model registered under `name`, else a new one read from the
    // file `name` and registered under it; empty when it cannot be read.
    static std::shared_ptr<TModel> Load(const TString& name);

    // Replaces the mesh with the one in `path`. A path without ".mesh" and a
    // file without the magic fail silently; a missing or damaged file fails
    // with a log line. After a failure the mesh is empty.
    bool Init(const TString& path);

    // Null before the first Init.
    const TMesh* GetMesh() const { return mMesh.get(); }

    // Meshes hold no device data.
    void Release() override {}
    // Reads the mesh again from its file.
    void Restore() override;

private:
    std::unique_ptr<TMesh> mMesh;
};

// The typed cast of an asset.
inline std::shared_ptr<TModel> ToModel(const std::shared_ptr<TAsset>& asset)
{
    return AssetCast<TModel>(asset);
}
