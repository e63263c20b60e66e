#include "core/graphics/fonts/fontcache.h"

#include "core/graphics/fonts/qzminivecdraw.h"
#include "core/graphics/fonts/vecdrawowner.h"
#include "core/graphics/fonts/vectorfont.h"
#include "core/platform/file.h"
#include "core/platform/log.h"

#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

// Generated at build time from the project's default font.
extern const uint8_t kBuiltinFontImage[];
extern const size_t kBuiltinFontImageSize;

namespace {

constexpr const char* kDefaultName = "__DEFAULT";
constexpr const char* kDefaultFile = "fonts/default.mvec";
// Far beyond any font of the character set the engine draws; a larger file
// is not a font and would only cost memory.
constexpr int kMaxFontFileBytes = 16 << 20;

std::map<std::string, std::unique_ptr<TVectorFont>>& Cache()
{
    static std::map<std::string, std::unique_ptr<TVectorFont>> cache;
    return cache;
}

// The whole file, or false when it does not open or is too large to be a
// font.
bool ReadFontFile(const char* name, std::vector<uint8_t>& image)
{
    TFile* file = FileOpen(name, kFileReadBinary);
    if (!file)
        return false;
    const int length = file->Length();
    bool ok = length > 0 && length <= kMaxFontFileBytes;
    if (ok) {
        image.resize(size_t(length));
        ok = FileRead(file, image.data(), unsigned(length)) == length;
    } else {
        LogMessage("LoadVectorFont: %s is not a font file of a usable size (%d bytes)", name, length);
    }
    FileClose(file);
    return ok;
}

std::vector<uint8_t> BuiltinImage()
{
    size_t size = 0;
    const uint8_t* image = GetBuiltinFontImage(size);
    return std::vector<uint8_t>(image, image + size);
}

} // namespace

const uint8_t* GetBuiltinFontImage(size_t& size)
{
    size = kBuiltinFontImageSize;
    return kBuiltinFontImage;
}

TVectorFont* LoadVectorFont(const TString& name)
{
    const std::string key = name.Length() > 0 ? name.CStr() : kDefaultName;
    auto found = Cache().find(key);
    if (found != Cache().end())
        return found->second.get();

    std::vector<uint8_t> image;
    if (key != kDefaultName && !ReadFontFile(key.c_str(), image) && !ReadFontFile(kDefaultFile, image))
        image.clear();
    if (image.empty())
        image = BuiltinImage();
    std::unique_ptr<TVectorFont> font(new (std::nothrow) TVectorFont);
    if (!font)
        LogMessage("Font not found: %s", LoggedText(key.c_str()).CStr());
    else
        font->Init(std::move(image));
    TVectorFont* result = font.get();
    Cache()[key] = std::move(font);
    return result;
}

void ClearFontCache()
{
    // The drawer keys its cached glyphs by outline address; those addresses
    // die with the fonts.
    if (TQzMiniVecDraw* drawer = GetVecDraw())
        drawer->ClearGlyphCache();
    Cache().clear();
}
