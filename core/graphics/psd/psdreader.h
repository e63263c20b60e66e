#pragma once
// Reads every image of a layered PSD file: the merged composite the image
// library returns first (no label), then each layer with its name, page
// rectangle and 8-bit RGBA pixels. The scenes build their backgrounds,
// decorations and objects from these.
//
// The game reads its PSD files through the engine's files, so an
// installation's packs serve them as well as loose files do; tools and
// tests may read them from a given folder on disk. Either way the bytes
// are read here and handed to the image library in memory, always to its
// PSD coder; the library itself opens no file (see magicklibrary.h).
//
// Every failure leaves `out` empty, returns false and logs one line: a name
// that is refused (psdpath.h), a missing or oversized file, a file the
// library cannot decode (a truncated or corrupt file, an image past the
// limits), or a layer that cannot be converted. Nothing is handed out in
// part. Main thread or any other: the calls are reentrant.

#include "core/graphics/psd/psdlayer.h"
#include "core/platform/tstring.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Why a read gave nothing: the file is not there, or it is there but
// cannot be used (empty, too large, unreadable, not a PSD the library can
// decode, a refused name). The player's fix differs, so the log says which.
enum class TPsdReadStatus { kRead, kMissing, kDamaged };

// The byte order of TPsdLayer::rgba. Blue first is the engine's texture
// order: such layers copy into a texture row by row, unconverted.
enum class TPsdPixelOrder { kRgba, kBgra };

// Where the layers' pixels are written instead of TPsdLayer::rgba: the
// caller's own memory, a texture's locked surface say, so that a scene is
// decoded straight into its textures with no buffer in between. Asked once
// for every image handed out, in order, after its size and page are known.
class TPsdPixelTarget {
public:
    virtual ~TPsdPixelTarget() = default;
    // Memory for `layer`'s pixels (the layer has everything but them): its
    // first row, `rowBytes` set to the bytes from one row to the next (at
    // least columns × 4). Null: the layer's pixels are not wanted, and not
    // converted; its rgba stays empty either way.
    virtual uint8_t* PixelsFor(const TPsdLayer& layer, size_t& rowBytes) = 0;
    // The memory last handed out is written, or the read failed while
    // writing it. After a failed read the caller drops whatever it was
    // given: nothing is handed out in part.
    virtual void PixelsDone(const TPsdLayer& layer) = 0;
};

// Largest PSD file the reader takes, in bytes.
constexpr size_t kMaxPsdFileBytes = 64u << 20;

// `name` as a level script gives it: relative to the installation's folder
// inside its "assets/" folder ("assets/find/office/office.psd"), or relative
// to the assets folder itself ("find/office/office.psd"), read as an asset
// of the engine's files (a pack entry or a loose file; see filemap.h).
// With `labelledOnly` images without a label (the composite) are left out
// unconverted.
// `status`, when given, says why a read failed.
// With a `target` the pixels go there (see TPsdPixelTarget).
bool ReadPsdLayers(const TString& name, std::vector<TPsdLayer>& out, bool labelledOnly = false,
                   TPsdPixelOrder order = TPsdPixelOrder::kRgba, TPsdReadStatus* status = nullptr,
                   TPsdPixelTarget* target = nullptr);

// The same against the given assets folder (with or without a trailing '/').
bool ReadPsdLayersFrom(const TString& assetsFolder, const TString& name, std::vector<TPsdLayer>& out,
                       bool labelledOnly = false, TPsdPixelOrder order = TPsdPixelOrder::kRgba,
                       TPsdReadStatus* status = nullptr, TPsdPixelTarget* target = nullptr);

// Decodes PSD bytes already in memory.
bool DecodePsdLayers(const uint8_t* bytes, size_t size, std::vector<TPsdLayer>& out,
                     bool labelledOnly = false, TPsdPixelOrder order = TPsdPixelOrder::kRgba,
                     TPsdPixelTarget* target = nullptr);
