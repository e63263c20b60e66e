/*
 * Exercises the asset map and asset manager against in-memory files and test loaders. SetUp
 * registers one-byte memory files, plus loaders for png, xml and ogg that record each load in
 * mLoads and return picture or noise assets. Picture keys are the resolved name plus ":tex", while
 * sound keys come from MakeAssetKey on the requested name. A TAssetMap resolves a requested name
 * to a file, loads it through the registry it was built on and stores it there, so maps over one
 * registry share living assets. TearDown drops the loaders and memory files so no test sees
 * another's.
 */
#include "core/platform/assetmanager.h"
#include "core/platform/assetmap.h"
#include "core/platform/filemap.h"
#include "core/platform/log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Two asset types standing in for textures and sounds; each records the
// release and restore passes in a shared journal.
std::vector<std::string> gJournal;

class TPictureAsset : public TAsset {
public:
    explicit TPictureAsset(std::string name) : mName(std::move(name)) {}
    // The class id is the address of this class's own static GetClassId, and IsKindOf falls back
    // to TAsset::IsKindOf, so asking for TAsset's id also matches, as the stored-name test checks.
    static TClassId GetClassId() { return reinterpret_cast<TClassId>(&TPictureAsset::GetClassId); }
    bool IsKindOf(TClassId id) const override { return id == GetClassId() || TAsset::IsKindOf(id); }
    void Release() override { gJournal.push_back("release " + mName); }
    void Restore() override { gJournal.push_back("restore " + mName); }
    std::string mName;
};

class TNoiseAsset : public TAsset {
public:
    explicit TNoiseAsset(std::string name) : mName(std::move(name)) {}
    static TClassId GetClassId() { return reinterpret_cast<TClassId>(&TNoiseAsset::GetClassId); }
    bool IsKindOf(TClassId id) const override { return id == GetClassId() || TAsset::IsKindOf(id); }
    std::string mName;
};

const char kBytes[] = "x";

class Assets : public testing::Test {
protected:
    void SetUp() override
    {
        gJournal.clear();
        // The loaders take only a name and options, so the single byte each memory file holds
        // plays no part in these tests.
        for (const char* name : {"images/door.png", "images/door.xml", "images/plain.png", "sounds/click.ogg",
                                 "scripts/run.lua", "data.v2/readme"})
            RegisterMemoryFile(name, kBytes, 1);
        auto picture = [this](const char* kind) {
            TAssetLoader loader;
            // Picture keys use the resolved name, so "images/plain" and "images/plain.png" both
            // map to "images/plain.png:tex" and the file loads once.
            loader.makeKey = [](const TString& name, const TString&, const TString&) {
                return name + ":tex";
            };
            // Capturing this ties the loaders to the fixture; TearDown replaces them before mLoads
            // is destroyed.
            loader.load = [this, kind](const TString& name, const TString&) {
                mLoads.push_back(std::string(kind) + " " + name.CStr());
                return std::make_shared<TPictureAsset>(name.CStr());
            };
            return loader;
        };
        RegisterAssetLoader("png", picture("png"));
        RegisterAssetLoader("xml", picture("anim"));
        TAssetLoader sound;
        // Sound keys ignore the resolved name: the request "sounds/click?group=2" gives the key
        // "sounds/click?group=2;0;2", as the probing cases expect.
        sound.makeKey = [](const TString&, const TString& requested, const TString& options) {
            return MakeAssetKey(requested, options);
        };
        sound.load = [this](const TString& name, const TString&) {
            mLoads.push_back(std::string("ogg ") + name.CStr());
            return std::make_shared<TNoiseAsset>(name.CStr());
        };
        RegisterAssetLoader("ogg", sound);
    }
    void TearDown() override
    {
        // Registering an empty TAssetLoader for each extension drops the lambdas that hold this,
        // and ClearFileMap drops the memory files, so later tests start with neither.
        for (const char* extension : {"png", "xml", "ogg"})
            RegisterAssetLoader(extension, TAssetLoader());
        ClearFileMap();
    }

    TAssetManager mRegistry;
    std::vector<std::string> mLoads;
};

TEST_F(Assets, ProbingFindsTheFirstStandardExtension)
{
    struct {
        const char* requested;
        const char* load; // expected loader call, "" for none
        const char* key;  // registry key, "" for none
    } const cases[] = {
        {"images\\door", "anim images/door.xml", "images/door.xml:tex"}, // animation before image
        {"images/plain", "png images/plain.png", "images/plain.png:tex"},
        {"images/plain.png", "png images/plain.png", "images/plain.png:tex"},
        {"sounds/click?group=2", "ogg sounds/click.ogg?group=2", "sounds/click?group=2;0;2"},
        {"sounds/click.ogg", "ogg sounds/click.ogg", "sounds/click.ogg;0;0"},
        {"scripts/run", "", ""},    // found, but no loader for ".lua" yet
        {"data.v2/readme", "", ""}, // the dot is in the folder: no extension
        {"images/missing", "", ""},
    };
    // Each case builds its own registry and map, so nothing loaded in an earlier case is reused
    // and mLoads shows only this case's loads; the third argument true keeps misses out of the
    // log.
    for (const auto& c : cases) {
        mLoads.clear();
        TAssetManager registry;
        TAssetMap map(&registry);
        map.AddAsset(c.requested, nullptr, true);
        // The loader gets the resolved name with the query kept, so "sounds/click?group=2" is
        // loaded as "sounds/click.ogg?group=2".
        EXPECT_EQ(mLoads, c.load[0] ? std::vector<std::string>{c.load} : std::vector<std::string>{})
            << c.requested;
        if (c.key[0]) {
            EXPECT_NE(registry.Find(c.key), nullptr) << c.requested;
            // HasAsset answers for the requested spelling, including the backslash form
            // "images\\door".
            EXPECT_TRUE(map.HasAsset(c.requested)) << c.requested;
        } else {
            EXPECT_FALSE(map.HasAsset(c.requested)) << c.requested;
        }
    }
}

TEST_F(Assets, LoadedAssetIsStoredUnderTheResolvedAndTheRequestedName)
{
    TAssetMap map(&mRegistry);
    map.AddAsset("sounds/click?group=2");
    // The resolved and the requested name both reach the same object, so the map stores the asset
    // under each.
    auto byResolved = map.GetTyped("sounds/click.ogg?group=2", TNoiseAsset::GetClassId(), nullptr);
    auto byRequested = map.GetTyped("sounds/click?group=2", TNoiseAsset::GetClassId(), nullptr);
    ASSERT_NE(byResolved, nullptr);
    EXPECT_EQ(byResolved, byRequested);
    // A sound asked for as a picture is of the wrong type.
    EXPECT_EQ(map.GetTyped("sounds/click?group=2", TPictureAsset::GetClassId(), nullptr), nullptr);
    EXPECT_NE(map.GetTyped("sounds/click?group=2", TAsset::GetClassId(), nullptr), nullptr);
}

TEST_F(Assets, MapsShareLivingAssetsAndExpiredKeysArePurged)
{
    {
        TAssetMap first(&mRegistry);
        TAssetMap second(&mRegistry);
        first.AddAsset("images/plain");
        // The second map asks with the extension already given, yet its key matches the first
        // map's, so mLoads stays at one.
        second.AddAsset("images/plain.png");
        EXPECT_EQ(mLoads.size(), 1u);
        EXPECT_EQ(first.GetTyped("images/plain", TPictureAsset::GetClassId(), nullptr),
                  second.GetTyped("images/plain.png", TPictureAsset::GetClassId(), nullptr));
        first.AddAsset("images/door");
        // Only pictures write to the journal; the release pass ends before the restore pass
        // begins, and each pass goes door then plain.
        mRegistry.ReleaseAll();
        mRegistry.RestoreAll();
        EXPECT_EQ(gJournal,
                  (std::vector<std::string>{"release images/door.xml", "release images/plain.png",
                                            "restore images/door.xml", "restore images/plain.png"}));
    }
    // With both maps gone, the registry still counts its two keys, but the assets have expired, so
    // Find yields null. The next ReleaseAll purges them without calling Release, which leaves the
    // journal empty.
    EXPECT_EQ(mRegistry.GetAssetCount(), 2u);
    EXPECT_EQ(mRegistry.Find("images/plain.png:tex"), nullptr);
    gJournal.clear();
    mRegistry.ReleaseAll();
    EXPECT_EQ(mRegistry.GetAssetCount(), 0u);
    EXPECT_TRUE(gJournal.empty());
}

TEST_F(Assets, RegistryLookupEntersAbsentKeys)
{
    // Find on an absent key enters it, so the count is one before anything is registered; Remove
    // takes it out again.
    EXPECT_EQ(mRegistry.Find("nothing"), nullptr);
    EXPECT_EQ(mRegistry.GetAssetCount(), 1u);
    auto asset = std::make_shared<TNoiseAsset>("n");
    mRegistry.Register("nothing", asset);
    EXPECT_EQ(mRegistry.Find("nothing"), asset);
    mRegistry.Remove("nothing");
    EXPECT_EQ(mRegistry.GetAssetCount(), 0u);
}

TEST_F(Assets, GivenAssetsAndAutoLoad)
{
    TAssetMap map(&mRegistry);
    auto given = std::make_shared<TPictureAsset>("given");
    // A given asset is stored without a loader call and the backslash becomes a slash, so
    // "ui/given" finds it.
    map.AddAsset("ui\\given", given);
    EXPECT_EQ(map.GetTyped("ui/given", TPictureAsset::GetClassId(), nullptr), given);

    // Without auto load, GetTyped on a name never added returns null and loads nothing; after
    // SetAutoLoad(true) the same call loads it on demand.
    EXPECT_EQ(map.GetTyped("images/plain", TPictureAsset::GetClassId(), nullptr), nullptr);
    EXPECT_TRUE(mLoads.empty());
    map.SetAutoLoad(true);
    EXPECT_NE(map.GetTyped("images/plain", TPictureAsset::GetClassId(), nullptr), nullptr);
    EXPECT_EQ(mLoads.size(), 1u);

    const char* names[] = {"images/door", "sounds/click", nullptr};
    // AddAssets reads names until the null entry; the sound is then found under its resolved name
    // with the extension.
    map.AddAssets(names);
    EXPECT_TRUE(map.HasAsset("images/door"));
    EXPECT_TRUE(map.HasAsset("sounds/click.ogg"));
}

TEST_F(Assets, MissesAreLoggedUnlessQuietAndMismatchesNever)
{
    // The log goes to logfile.txt in a fresh folder. OpenLog(nullptr) closes it before the file is
    // read, and the folder is removed before the checks so a failing expectation leaves nothing
    // behind.
    char pattern[] = "/tmp/hm_assetlog_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    OpenLog(pattern);
    TAssetMap map(&mRegistry);
    map.AddAsset("images/missing", nullptr, true);
    map.AddAsset("sounds/click");
    map.GetTyped("sounds/click", TPictureAsset::GetClassId(),
                 "Texture asset not found: %s (auto load set to %s)");
    map.AddAsset("images/gone");
    map.GetTyped("images/gone", TPictureAsset::GetClassId(),
                 "Texture asset not found: %s (auto load set to %s)");
    map.AddAsset("scripts/run");
    OpenLog(nullptr);
    std::ifstream file(std::string(pattern) + "/logfile.txt");
    std::stringstream text;
    text << file.rdbuf();
    const std::string log = text.str();
    std::filesystem::remove_all(pattern);
    // The quiet miss and the sound asked for as a picture leave no trace. The loud miss logs
    // AddAsset's probe failure and GetTyped's format, filled with the name and the auto-load
    // state; a found file with no loader logs a load error.
    EXPECT_EQ(log.find("images/missing"), std::string::npos);
    EXPECT_EQ(log.find("sounds/click"), std::string::npos);
    EXPECT_NE(log.find("TAssetMap::AddAsset: Failed to find asset images/gone with any standard extension "
                       "(jpg/jp2/png/anm/xml/ogg/mesh)"),
              std::string::npos);
    EXPECT_NE(log.find("Texture asset not found: images/gone (auto load set to false)"), std::string::npos);
    EXPECT_NE(log.find("TAssetMap::AddAsset: Error loading scripts/run.lua"), std::string::npos);
}

TEST(AssetKeys, SoundKeyCarriesTheGroup)
{
    struct {
        const char* options;
        const char* key;
    } const cases[] = {{"", "s;0;0"}, {"?group=7", "s;0;7"}, {"?slow", "s;0;0"}, {"?a=1&group=12", "s;0;12"}};
    for (const auto& c : cases)
        EXPECT_STREQ(MakeAssetKey("s", c.options).CStr(), c.key) << c.options;
}

} // namespace
