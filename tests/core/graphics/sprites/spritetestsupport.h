#pragma once
// Shared pieces of the sprite tests: the log in a scratch folder, a private
// asset registry, files served from memory (text, RGBA sheets) and the
// drawn quads of a recording texture device.

#include "core/graphics/textures/assetregistry.h"
#include "core/graphics/textures/texture.h"
#include "core/platform/assetmanager.h"
#include "core/platform/filemap.h"
#include "core/platform/log.h"
#include "core/platform/settings.h"
#include "tests/core/graphics/fakedevice.h"
#include "tests/core/graphics/imagefixtures.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <list>
#include <sstream>
#include <string>
#include <vector>

namespace hmtest {

// The log, the registry and the memory files of one test.
class TSpriteFiles {
public:
    TSpriteFiles()
    {
        mFolder = std::filesystem::temp_directory_path() /
                  ("hm_sprites_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(mFolder);
        OpenLog(mFolder.string().c_str());
        SetAssetRegistry(&mRegistry);
    }
    ~TSpriteFiles()
    {
        SetAssetRegistry(nullptr);
        ClearFileMap();
        OpenLog(nullptr);
        std::filesystem::remove_all(mFolder);
    }
    TSpriteFiles(const TSpriteFiles&) = delete;
    TSpriteFiles& operator=(const TSpriteFiles&) = delete;

    void PutText(const std::string& name, const std::string& text)
    {
        Put(name, TBytes(text.begin(), text.end()));
    }
    void Put(const std::string& name, TBytes bytes)
    {
        mFiles.push_back(std::move(bytes));
        ExposeFile(name, mFiles.back());
    }
    // A w x h RGBA PNG; pixel (x, y) is `pick(x, y)` as 0xAARRGGBB.
    template <class F> void PutSheet(const std::string& name, int w, int h, F pick)
    {
        TBytes samples;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t argb = pick(x, y);
                samples.insert(samples.end(),
                               {uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24)});
            }
        Put(name, EncodePng({w, h, PNG_COLOR_TYPE_RGBA, 8, samples}));
    }

    std::string Log() const
    {
        std::ifstream in(mFolder / "logfile.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }
    void ClearLog() { OpenLog(mFolder.string().c_str()); }

    TAssetManager mRegistry;

private:
    std::filesystem::path mFolder;
    std::list<TBytes> mFiles;
};

// The smallest rectangle around the corners of a recorded quad, by two of
// their coordinates (x and y, or u and v), each scaled and truncated.
inline TRect QuadExtent(const TFakeTextureDevice::TDraw& draw,
                        float TTexturedVertex::*h = &TTexturedVertex::x,
                        float TTexturedVertex::*v = &TTexturedVertex::y, float scaleH = 1, float scaleV = 1)
{
    float l = draw.vertices[0].*h, t = draw.vertices[0].*v, r = l, b = t;
    for (const TTexturedVertex& vertex : draw.vertices) {
        l = std::min(l, vertex.*h);
        t = std::min(t, vertex.*v);
        r = std::max(r, vertex.*h);
        b = std::max(b, vertex.*v);
    }
    return TRect(int(l * scaleH), int(t * scaleV), int(r * scaleH), int(b * scaleV));
}

} // namespace hmtest
