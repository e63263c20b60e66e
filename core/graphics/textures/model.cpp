/*
 * Reads the ".mesh" format into a TMesh owned by a TModel. Load returns the model already
 * registered under the name, else reads and registers a new one. Init checks the 8-byte header,
 * reads the whole body in one call, decodes the vertices and checks every index before anything
 * goes into the mesh. Restore reads the stored file name again.
 */
#include "core/graphics/textures/model.h"

#include "core/graphics/textures/assetregistry.h"
#include "core/platform/assetmanager.h"
#include "core/platform/file.h"
#include "core/platform/log.h"

#include <cstring>

namespace {

constexpr size_t kHeaderSize = 8;
constexpr size_t kVertexSize = 16;
constexpr size_t kTriangleSize = 6;

uint16_t ReadU16(const uint8_t* p)
{
    // Little-endian: bytes 0x34, 0x12 give 0x1234.
    return uint16_t(p[0] | p[1] << 8);
}

// Reads exactly `count` bytes; false when the file ends first.
bool ReadExactly(TFile& file, std::vector<uint8_t>& bytes, size_t count)
{
    bytes.resize(count);
    // A zero count skips the file read, so a header with no vertices and no triangles still loads.
    return count == 0 || file.Read(bytes.data(), unsigned(count)) == int(count);
}

} // namespace

std::shared_ptr<TModel> TModel::Load(const TString& name)
{
    TAssetManager* registry = GetAssetRegistry();
    if (registry)
        if (auto found = ToModel(registry->Find(name)))
            return found;
    auto model = std::make_shared<TModel>();
    if (!model->Init(name))
        return nullptr;
    if (registry)
        registry->Register(name, model);
    return model;
}

bool TModel::Init(const TString& path)
{
    // Failures before the allocation below leave no mesh; later failures leave an empty one.
    mMesh.reset();
    if (path.Find(".mesh") < 0)
        return false;
    TFile file;
    if (!file.Open(path, kFileReadBinary)) {
        LogMessage("TModel::Init: Failed to load %s", LoggedText(path).CStr());
        return false;
    }
    mMesh = std::make_unique<TMesh>();

    std::vector<uint8_t> bytes;
    if (!ReadExactly(file, bytes, kHeaderSize) || std::memcmp(bytes.data(), "TRIS", 4) != 0)
        return false;
    const size_t vertexCount = ReadU16(&bytes[4]);
    const size_t triangleCount = ReadU16(&bytes[6]);

    // Both counts are at most 65535, so the sizes below cannot overflow;
    // the file must hold all of them before anything is kept.
    if (!ReadExactly(file, bytes, vertexCount * kVertexSize + triangleCount * kTriangleSize)) {
        LogMessage("TModel::Init: %s is truncated", path.CStr());
        return false;
    }
    std::vector<TModelVertex> vertices(vertexCount);
    const uint8_t* p = bytes.data();
    for (TModelVertex& vertex : vertices) {
        float fields[8];
        for (float& field : fields) {
            // Signed thousandths: raw 1500 gives 1.5, raw -1000 gives -1.0.
            field = float(int16_t(ReadU16(p))) / 1000.0f;
            p += 2;
        }
        vertex = {fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6], fields[7]};
    }
    std::vector<uint16_t> indices(triangleCount * 3);
    for (uint16_t& index : indices) {
        index = ReadU16(p);
        p += 2;
        // An index equal to vertexCount is already out of range.
        if (index >= vertexCount) {
            LogMessage("TModel::Init: %s has a vertex index out of range", path.CStr());
            return false;
        }
    }
    mMesh->vertices = std::move(vertices);
    mMesh->indices = std::move(indices);
    mMesh->fileName = path;
    return true;
}

void TModel::Restore()
{
    if (mMesh) {
        // Copied first, because Init resets mMesh, which owns the name a reference would point
        // into.
        const TString path = mMesh->fileName;
        Init(path);
    }
}
