#include "core/graphics/psd/psdreader.h"

#include "core/graphics/psd/magicklibrary.h"
#include "core/graphics/psd/psdpath.h"
#include "core/platform/file.h"
#include "core/platform/log.h"

#include <Magick++.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// Page rectangles beyond this, in either direction, are no canvas a scene
// can have; within it centre sums stay far inside an int.
constexpr long long kMaxPageValue = 1 << 24;
// All layers of one file together, in pixels.
constexpr size_t kMaxTotalPixels = TMagickLibrary::kMaxArea;

// The file's bytes become the library's blob as they are read: a file of
// several megabytes is not copied a second time.
void AdoptBytes(std::unique_ptr<char[]> bytes, size_t size, Magick::Blob& blob)
{
    blob.updateNoCopy(bytes.get(), size, Magick::Blob::NewAllocator);
    static_cast<void>(bytes.release());
}

bool ReadFileBytes(const std::string& path, const char* name, Magick::Blob& blob)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        if (std::filesystem::exists(path, error))
            LogMessage("ERROR: ReadPsdLayers: %s is damaged: it is no file", name);
        else
            LogMessage("ReadPsdLayers: %s not found", LoggedText(name).CStr());
        return false;
    }
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size == 0 || size > kMaxPsdFileBytes) {
        LogMessage("ERROR: ReadPsdLayers: %s is damaged: empty, unreadable or larger than %zu bytes", name,
                   kMaxPsdFileBytes);
        return false;
    }
    std::unique_ptr<char[]> bytes(new char[size_t(size)]);
    std::ifstream in(path, std::ios::binary);
    in.read(bytes.get(), std::streamsize(size));
    if (!in || in.gcount() != std::streamsize(size)) {
        LogMessage("ERROR: ReadPsdLayers: %s is damaged: it could not be read", name);
        return false;
    }
    AdoptBytes(std::move(bytes), size_t(size), blob);
    return true;
}

// An asset of the engine's files: a pack entry or a loose file alike.
bool ReadAssetBytes(const std::string& asset, const char* name, Magick::Blob& blob, TPsdReadStatus& result)
{
    TFile file;
    if (!file.Open(TString(asset.c_str()), kFileReadBinary)) {
        LogMessage("ReadPsdLayers: %s not found", LoggedText(name).CStr());
        result = TPsdReadStatus::kMissing;
        return false;
    }
    const int size = file.Length();
    if (size <= 0 || size_t(size) > kMaxPsdFileBytes) {
        LogMessage("ERROR: ReadPsdLayers: %s is damaged: empty, unreadable or larger than %zu bytes", name,
                   kMaxPsdFileBytes);
        return false;
    }
    std::unique_ptr<char[]> bytes(new char[size_t(size)]);
    if (file.Read(bytes.get(), unsigned(size)) != size) {
        LogMessage("ERROR: ReadPsdLayers: %s is damaged: it could not be read", name);
        return false;
    }
    AdoptBytes(std::move(bytes), size_t(size), blob);
    return true;
}

// Warnings come with images the library chose to return; they are noted
// and the images taken. Errors (a truncated or corrupt file, a limit hit)
// end the read.
bool ReadImages(const Magick::Blob& blob, std::list<Magick::Image>& images)
{
    try {
        Magick::ReadOptions options;
        // The bytes go to the PSD coder whatever they begin with: no other
        // coder is asked what they might be.
        std::strcpy(options.imageInfo()->magick, "PSD");
        Magick::readImages(&images, blob, options);
        return true;
    } catch (const Magick::Warning& warning) {
        LogMessage("ReadPsdLayers: %s", warning.what());
        return true;
    } catch (const std::exception& error) {
        LogMessage("ERROR: ReadPsdLayers: %s", error.what());
    } catch (...) {
        LogMessage("ERROR: ReadPsdLayers: the image library failed");
    }
    return false;
}

bool InPageRange(std::ptrdiff_t offset)
{
    return offset >= -kMaxPageValue && offset <= kMaxPageValue;
}

bool InPageRange(size_t extent)
{
    return extent <= size_t(kMaxPageValue);
}

#if !defined(MAGICKCORE_HDRI_SUPPORT) && MAGICKCORE_QUANTUM_DEPTH == 16
// The library's own scaling to 8 bits of every 16-bit value, looked up
// rather than worked out per channel. (Files of 8-bit channels use 256 of
// the entries.)
class TToByte {
public:
    TToByte() : mTable(Table().data()) {}
    uint8_t operator()(MagickCore::Quantum quantum) const { return mTable[quantum]; }

private:
    static const std::array<uint8_t, 65536>& Table()
    {
        static const std::array<uint8_t, 65536> table = [] {
            std::array<uint8_t, 65536> made{};
            for (size_t i = 0; i < made.size(); ++i)
                made[i] = MagickCore::ScaleQuantumToChar(MagickCore::Quantum(i));
            return made;
        }();
        return table;
    }
    const uint8_t* mTable;
};
#else
struct TToByte {
    uint8_t operator()(MagickCore::Quantum quantum) const { return MagickCore::ScaleQuantumToChar(quantum); }
};
#endif

template <bool kBlueFirst>
void ExportRow(const MagickCore::PixelPacket* from, size_t columns, uint8_t* to, const TToByte& toByte)
{
    using MagickCore::Quantum;
    for (size_t x = 0; x < columns; ++x, to += 4) {
        // A copy: the byte stores below could otherwise alias it.
        const MagickCore::PixelPacket pixel = from[x];
        const uint8_t blue = toByte(GetPixelBlue(&pixel));
        const uint8_t green = toByte(GetPixelGreen(&pixel));
        const uint8_t red = toByte(GetPixelRed(&pixel));
        const uint8_t alpha = toByte(Quantum(GetPixelAlpha(&pixel)));
        to[0] = kBlueFirst ? blue : red;
        to[1] = green;
        to[2] = kBlueFirst ? red : blue;
        to[3] = alpha;
    }
}

// The image's pixels into `to`, rows `rowBytes` apart, 8 bits a channel.
// Read from the library's pixels in place and scaled as the library's
// export scales them, so the bytes are those the export gives, with about
// two thirds of its instructions, and straight into rows of any pitch.
void ExportPixels(Magick::Image& image, TPsdPixelOrder order, uint8_t* to, size_t rowBytes)
{
    const size_t columns = image.columns();
    const size_t rows = image.rows();
    // A warning while the pixels are fetched is no reason to refuse them.
    image.quiet(true);
    const MagickCore::PixelPacket* pixels = image.getConstPixels(0, 0, columns, rows);
    if (!pixels)
        throw std::runtime_error("the image's pixels cannot be read");
    const TToByte toByte;
    for (size_t y = 0; y < rows; ++y) {
        if (order == TPsdPixelOrder::kBgra)
            ExportRow<true>(pixels + y * columns, columns, to + y * rowBytes, toByte);
        else
            ExportRow<false>(pixels + y * columns, columns, to + y * rowBytes, toByte);
    }
}

// Tells the target its memory is done with, however the export ends.
struct TPixelsDone {
    TPsdPixelTarget& target;
    const TPsdLayer& layer;
    ~TPixelsDone() { target.PixelsDone(layer); }
};

bool ConvertImage(Magick::Image& image, size_t& pixelBudget, TPsdPixelOrder order, TPsdPixelTarget* target,
                  TPsdLayer& layer)
{
    try {
        const size_t columns = image.columns();
        const size_t rows = image.rows();
        const MagickCore::RectangleInfo& page = image.constImage()->page;
        if (columns == 0 || rows == 0 || columns > TMagickLibrary::kMaxSide ||
            rows > TMagickLibrary::kMaxSide || !InPageRange(page.width) || !InPageRange(page.height) ||
            !InPageRange(page.x) || !InPageRange(page.y)) {
            LogMessage("ERROR: ReadPsdLayers: an image of %zu x %zu pixels is out of range", columns, rows);
            return false;
        }
        const size_t pixels = columns * rows;
        if (pixels > pixelBudget) {
            LogMessage("ERROR: ReadPsdLayers: the layers hold more than %zu pixels", kMaxTotalPixels);
            return false;
        }
        pixelBudget -= pixels;

        const std::string label = image.label();
        layer.label = TString(label.data(), int(label.size()));
        layer.pageWidth = int(page.width);
        layer.pageHeight = int(page.height);
        layer.pageX = int(page.x);
        layer.pageY = int(page.y);
        layer.columns = int(columns);
        layer.rows = int(rows);

        if (!target) {
            // Exported straight into the layer: no encoder, no second copy.
            layer.rgba.resize(pixels * 4);
            ExportPixels(image, order, layer.rgba.data(), columns * 4);
            return true;
        }
        size_t rowBytes = 0;
        uint8_t* to = target->PixelsFor(layer, rowBytes);
        if (!to)
            return true;
        const TPixelsDone done{*target, layer};
        if (rowBytes < columns * 4) {
            LogMessage("ERROR: ReadPsdLayers: %zu bytes a row are too few for %zu pixels", rowBytes, columns);
            return false;
        }
        ExportPixels(image, order, to, rowBytes);
        return true;
    } catch (const std::exception& error) {
        LogMessage("ERROR: ReadPsdLayers: %s", error.what());
    } catch (...) {
        LogMessage("ERROR: ReadPsdLayers: the image library failed");
    }
    return false;
}

bool DecodeBlob(const Magick::Blob& blob, std::vector<TPsdLayer>& out, bool labelledOnly,
                TPsdPixelOrder order, TPsdPixelTarget* target)
{
    std::list<Magick::Image> images;
    if (!ReadImages(blob, images))
        return false;
    if (images.empty() || images.size() > TMagickLibrary::kMaxImages) {
        LogMessage("ERROR: ReadPsdLayers: %zu images", images.size());
        return false;
    }

    std::vector<TPsdLayer> layers;
    layers.reserve(images.size());
    size_t pixelBudget = kMaxTotalPixels;
    // Each image is let go once converted, so the file is never held twice.
    while (!images.empty()) {
        if (labelledOnly && images.front().label().empty()) {
            images.pop_front();
            continue;
        }
        layers.emplace_back();
        if (!ConvertImage(images.front(), pixelBudget, order, target, layers.back()))
            return false;
        images.pop_front();
    }
    out = std::move(layers);
    return true;
}

bool LibraryReady()
{
    if (TMagickLibrary::Initialize())
        return true;
    LogMessage("ERROR: ReadPsdLayers: the image library is not available");
    return false;
}

bool DecodeNamed(const Magick::Blob& blob, const TString& name, std::vector<TPsdLayer>& out,
                 bool labelledOnly, TPsdPixelOrder order, TPsdPixelTarget* target)
{
    if (!LibraryReady())
        return false;
    if (!DecodeBlob(blob, out, labelledOnly, order, target)) {
        LogMessage("ERROR: ReadPsdLayers: %s is damaged: it could not be decoded", name.CStr());
        return false;
    }
    return true;
}

} // namespace

bool DecodePsdLayers(const uint8_t* bytes, size_t size, std::vector<TPsdLayer>& out, bool labelledOnly,
                     TPsdPixelOrder order, TPsdPixelTarget* target)
{
    out.clear();
    if (!bytes || size == 0 || size > kMaxPsdFileBytes || !LibraryReady())
        return false;
    try {
        const Magick::Blob blob(bytes, size);
        return DecodeBlob(blob, out, labelledOnly, order, target);
    } catch (const std::exception& error) {
        LogMessage("ERROR: ReadPsdLayers: %s", error.what());
    }
    return false;
}

bool ReadPsdLayersFrom(const TString& assetsFolder, const TString& name, std::vector<TPsdLayer>& out,
                       bool labelledOnly, TPsdPixelOrder order, TPsdReadStatus* status,
                       TPsdPixelTarget* target)
{
    TPsdReadStatus ignored;
    TPsdReadStatus& result = status ? *status : ignored;
    result = TPsdReadStatus::kDamaged;
    out.clear();
    std::string folder = assetsFolder.CStr();
    if (folder.empty()) {
        LogMessage("ReadPsdLayers: no assets folder for %s", name.CStr());
        return false;
    }
    if (folder.back() != '/')
        folder += '/';
    const std::string path = ResolvePsdPath(folder, name.CStr());
    if (path.empty())
        return false;
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        result = TPsdReadStatus::kMissing;
    Magick::Blob blob;
    if (!ReadFileBytes(path, name.CStr(), blob) || !DecodeNamed(blob, name, out, labelledOnly, order, target))
        return false;
    result = TPsdReadStatus::kRead;
    return true;
}

bool ReadPsdLayers(const TString& name, std::vector<TPsdLayer>& out, bool labelledOnly, TPsdPixelOrder order,
                   TPsdReadStatus* status, TPsdPixelTarget* target)
{
    TPsdReadStatus ignored;
    TPsdReadStatus& result = status ? *status : ignored;
    result = TPsdReadStatus::kDamaged;
    out.clear();
    const std::string asset = PsdAssetName(name.CStr());
    if (asset.empty())
        return false;
    Magick::Blob blob;
    if (!ReadAssetBytes(asset, name.CStr(), blob, result) ||
        !DecodeNamed(blob, name, out, labelledOnly, order, target))
        return false;
    result = TPsdReadStatus::kRead;
    return true;
}
