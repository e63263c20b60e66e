// Hostile PSD names from level data. The image library would take many
// names as something other than a file: a coder prefix that runs a script
// ("msl:") or deletes what it reads ("ephemeral:"), a list of files
// ("@list"), a command ("|cmd"). Files are planted in a temporary folder for
// each to reach; afterwards nothing was read, deleted, written or run. The
// names are tried twice: through the reader, which refuses them by name,
// and straight at the image library, whose policy refuses them on its own.

#include "core/graphics/psd/magicklibrary.h"
#include "core/graphics/psd/psdreader.h"

#include "psdfixture.h"
#include "tempfolder.h"

#include <Magick++.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

TPsdFixture TinyScene()
{
    TPsdFixture scene;
    scene.width = 8;
    scene.height = 8;
    scene.layers = {{"Background", 0, 0, 8, 8, PatternPixels(8, 8, 1)}};
    return scene;
}

bool WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::trunc);
    out << text;
    return bool(out);
}

class PsdNamesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(mTemp.Path().empty());
        mAssets = mTemp / "assets";
        std::filesystem::create_directories(mAssets + "/sub");
        const std::vector<uint8_t> scene = TinyScene().Bytes();
        for (const char* name :
             {"assets/scene.psd", "assets/sub/inner.psd", "assets/victim.psd", "outside.psd", "victim.psd"})
            ASSERT_TRUE(WriteFileBytes(mTemp / name, scene));
        // An image list naming a scene outside the assets folder.
        ASSERT_TRUE(WriteText(mAssets + "/list.txt", Outside() + "\n"));
        // A script of the library's scripting coder: it reads a scene and
        // writes a copy where the test looks for it.
        ASSERT_TRUE(WriteText(mAssets + "/evil.msl", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<image>\n"
                                                     "  <read filename=\"" +
                                                         mAssets + "/scene.psd\"/>\n  <write filename=\"" +
                                                         Written() + "\"/>\n</image>\n"));
    }

    std::string Outside() const { return mTemp / "outside.psd"; }
    std::string Written() const { return mTemp / "written.png"; }
    std::string Ran() const { return mTemp / "ran"; }

    // Every name a level script might hand over to reach outside the
    // assets folder or past the PSD coder.
    std::vector<std::string> HostileNames() const
    {
        return {
            "msl:evil.msl",
            "msl:" + mAssets + "/evil.msl",
            "assets/msl:evil.msl",
            "ephemeral:victim.psd",
            "ephemeral:" + mTemp.Path() + "/victim.psd",
            "psd:" + mAssets + "/scene.psd",
            "@list.txt",
            "assets/@list.txt",
            "@" + mAssets + "/list.txt",
            "|touch " + Ran(),
            "assets/|touch " + Ran(),
            Outside(),
            mAssets + "/scene.psd",
            "../outside.psd",
            "assets/../outside.psd",
            "sub/../../outside.psd",
            "..\\outside.psd",
            "sub/..",
            "https://example.invalid/scene.psd",
            "ftp://example.invalid/scene.psd",
            "C:\\scene.psd",
            "\\\\server\\share\\scene.psd",
            "",
        };
    }

    void ExpectNothingTouched() const
    {
        EXPECT_TRUE(std::filesystem::exists(mAssets + "/victim.psd"));
        EXPECT_TRUE(std::filesystem::exists(mTemp / "victim.psd"));
        EXPECT_TRUE(std::filesystem::exists(Outside()));
        EXPECT_FALSE(std::filesystem::exists(Written()));
        EXPECT_FALSE(std::filesystem::exists(Ran()));
    }

    TTempFolder mTemp;
    std::string mAssets;
};

TEST_F(PsdNamesTest, PlainNamesInsideTheAssetsFolderAreRead)
{
    for (const char* name : {"scene.psd", "assets/scene.psd", "Assets/Scene.PSD", "./scene.psd",
                             "sub/inner.psd", "assets\\sub\\inner.psd", "SUB/INNER.psd"}) {
        SCOPED_TRACE(name);
        std::vector<TPsdLayer> layers;
        EXPECT_TRUE(ReadPsdLayersFrom(mAssets.c_str(), name, layers));
        ASSERT_EQ(layers.size(), 2u);
        EXPECT_STREQ(layers[1].label.CStr(), "Background");
    }
}

TEST_F(PsdNamesTest, TheReaderRefusesHostileNames)
{
    for (const std::string& name : HostileNames()) {
        SCOPED_TRACE(name);
        std::vector<TPsdLayer> layers(1);
        EXPECT_FALSE(ReadPsdLayersFrom(mAssets.c_str(), name.c_str(), layers));
        EXPECT_TRUE(layers.empty());
    }
    ExpectNothingTouched();
}

TEST_F(PsdNamesTest, TheLibraryPolicyRefusesThemOnItsOwn)
{
    ASSERT_TRUE(TMagickLibrary::Initialize());
    for (const std::string& name : HostileNames()) {
        if (name.empty())
            continue;
        SCOPED_TRACE(name);
        const std::string absolute =
            name.find(':') != std::string::npos || name[0] == '/' || name[0] == '@' || name[0] == '|'
                ? name
                : mAssets + "/" + name;
        Magick::Image image;
        EXPECT_THROW(image.read(absolute), Magick::Exception);
        std::vector<Magick::Image> images;
        EXPECT_THROW(Magick::readImages(&images, absolute), Magick::Exception);
        EXPECT_TRUE(images.empty());
    }
    ExpectNothingTouched();
}

} // namespace
