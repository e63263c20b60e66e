/*
 * Exercises compiled script chunks held as assets: loading a Lua file compiles it into a
 * TScriptCode that a TAssetManager registry tracks by file name while some shared pointer holds
 * it. Each test runs on the fixture's script state with files served from memory, and the fixture
 * installs its own registry before every test and removes it afterwards. The tests cover sharing
 * and reloading after release, failure reporting, chunks that are raw compiled bytes, the asset
 * type identity, and loading through an asset map.
 */
#include "core/script/scriptcode.h"

#include "core/platform/assetmanager.h"
#include "core/platform/assetmap.h"

#include "scripttestsupport.h"

#include <cstring>

namespace {

// Gives each test a fresh registry, so chunks loaded in one test are not found by the next.
class ScriptCode : public TScriptTest {
protected:
    void SetUp() override
    {
        TScriptTest::SetUp();
        SetScriptCodeRegistry(&mRegistry);
    }
    void TearDown() override
    {
        // Cleared before the fixture and its mRegistry are destroyed, so the global pointer is not
        // left aimed at a dead registry.
        SetScriptCodeRegistry(nullptr);
        TScriptTest::TearDown();
    }
    TAssetManager mRegistry;
};

TEST_F(ScriptCode, AFileIsCompiledOnceAndSharedWhileHeld)
{
    // Static so the memory files registered from these strings stay valid after the test body
    // returns.
    static const std::string kFirst = "version = 1";
    static const std::string kSecond = "version = 2";
    AddFile("scripts/v.lua", kFirst);
    std::shared_ptr<TScriptCode> held = LoadScriptCode("scripts/v.lua", nullptr);
    ASSERT_NE(held, nullptr);
    // A second load of the same name returns the very same object rather than compiling again.
    EXPECT_EQ(LoadScriptCode("scripts/v.lua", nullptr), held);

    // While the chunk is held, running the file finds it by name, so a
    // changed file is not read again.
    AddFile("scripts/v.lua", kSecond);
    EXPECT_TRUE(mScript->RunScript("scripts/v.lua"));
    // Still 1, from the held chunk, although the memory file now holds version 2.
    EXPECT_EQ(GlobalString("version"), "1");

    std::weak_ptr<TScriptCode> old = held;
    held.reset();
    EXPECT_TRUE(old.expired()); // the registry holds it weakly
    // With the last holder gone the name no longer resolves, so RunScript compiles the new text.
    EXPECT_TRUE(mScript->RunScript("scripts/v.lua"));
    EXPECT_EQ(GlobalString("version"), "2");
    // Neither run leaves values on the Lua stack.
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ScriptCode, FailuresLeaveAnEmptyResultAndTheReason)
{
    static const std::string kBroken = "if then";
    AddFile("scripts/broken.lua", kBroken);
    struct Case {
        const char* name;
        const char* reasonStart; // null: no reason stored
    };
    // The empty name fails without touching the reason; a missing file and a syntax error both
    // overwrite it with a message that starts with the file name.
    const Case cases[] = {
        {"", nullptr},
        {"scripts/none.lua", "cannot read scripts/none.lua: "},
        {"scripts/broken.lua", "scripts/broken.lua:1: "},
    };
    for (const Case& c : cases) {
        // Seeded so the check can tell whether LoadScriptCode wrote to it.
        TString reason("untouched");
        EXPECT_EQ(LoadScriptCode(c.name, &reason), nullptr) << c.name;
        // rfind from position 0 can only match at the start, so this is a prefix test.
        if (c.reasonStart)
            EXPECT_EQ(std::string(reason.CStr()).rfind(c.reasonStart, 0), 0u) << reason.CStr();
        else
            EXPECT_STREQ(reason.CStr(), "untouched");
        // A null reason pointer is accepted and the load still fails.
        EXPECT_EQ(LoadScriptCode(c.name, nullptr), nullptr);
    }
}

TEST_F(ScriptCode, ChunksAreRawBytesAndLoadAgainAsFiles)
{
    static const std::string kSource = "return 'from chunk'";
    AddFile("scripts/source.lua", kSource);
    std::shared_ptr<TScriptCode> code = LoadScriptCode("scripts/source.lua", nullptr);
    ASSERT_NE(code, nullptr);
    TString chunk = code->GetCode();
    ASSERT_GT(code->GetSize(), 0);
    // strlen stops at the first zero byte, so being shorter than GetSize shows the chunk holds
    // zeros and its length must come from GetSize.
    EXPECT_LT(std::strlen(chunk.CStr()), size_t(code->GetSize())); // zeros inside

    // A precompiled file is accepted as it is.
    static std::string compiled;
    // The explicit length copies past those zeros; static because the memory file refers to it
    // after the test.
    compiled.assign(chunk.CStr(), size_t(code->GetSize()));
    AddFile("scripts/compiled.lua", compiled);
    std::shared_ptr<TScriptCode> again = LoadScriptCode("scripts/compiled.lua", nullptr);
    ASSERT_NE(again, nullptr);
    // Loading the compiled bytes gives a chunk of the same size, so they are kept unchanged.
    EXPECT_EQ(again->GetSize(), code->GetSize());
    // The returned string shows the precompiled file still executes through dofile.
    Run("result = dofile('scripts/compiled.lua')");
    EXPECT_EQ(GlobalString("result"), "from chunk");
}

TEST_F(ScriptCode, ACompiledChunkRunsAsTextOfItsByteLength)
{
    static const std::string kSource = "fromDump = 'yes'";
    AddFile("scripts/dumped.lua", kSource);
    std::shared_ptr<TScriptCode> code = LoadScriptCode("scripts/dumped.lua", nullptr);
    ASSERT_NE(code, nullptr);
    // Passing GetSize as the length lets the binary chunk run in full despite its zero bytes.
    mScript->DoLuaString(code->GetCode(), code->GetSize());
    EXPECT_EQ(GlobalString("fromDump"), "yes");
    // A length past the buffer stops at its end.
    mScript->DoLuaString("past = 1", 1000);
    EXPECT_EQ(GlobalString("past"), "1");
}

TEST_F(ScriptCode, AssetIdentity)
{
    class TOther : public TAsset {};
    // A two-byte buffer that begins with a zero, so its size can only come from the length
    // argument.
    auto code = std::make_shared<TScriptCode>("\0\1", 2);
    EXPECT_EQ(code->GetSize(), 2);
    EXPECT_STREQ(code->GetClassName().CStr(), "TScriptCode");
    EXPECT_TRUE(code->IsKindOf(TScriptCode::GetClassId()));
    EXPECT_TRUE(code->IsKindOf(TAsset::GetClassId()));
    // FromAsset recovers the owning shared pointer from a raw asset pointer, so it compares equal
    // to code.
    EXPECT_EQ(TScriptCode::FromAsset(code.get()), code);
    TOther other;
    // An asset of another type, a null pointer and an object no shared pointer owns all give null.
    EXPECT_EQ(TScriptCode::FromAsset(&other), nullptr);
    EXPECT_EQ(TScriptCode::FromAsset(nullptr), nullptr);
    TScriptCode unowned("x", 1); // not held by a shared pointer
    EXPECT_EQ(TScriptCode::FromAsset(&unowned), nullptr);
    // A negative length gives a size of zero.
    EXPECT_EQ(TScriptCode("x", -5).GetSize(), 0);
}

TEST_F(ScriptCode, TheAssetMapLoadsLuaFilesAsScriptCode)
{
    static const std::string kSource = "x = 1";
    AddFile("scripts/run.lua", kSource);
    // Installed for this test only; the last line puts an empty loader back so other tests do not
    // see it.
    RegisterScriptCodeLoader();
    {
        // Scoped so the map, the only remaining holder of the chunk, is gone before the registry
        // is checked.
        TAssetMap map(&mRegistry);
        map.AddAsset("scripts/run");
        std::shared_ptr<TAsset> asset = map.GetTyped("scripts/run", TScriptCode::GetClassId(), "missing %s");
        ASSERT_NE(asset, nullptr);
        // The map's asset is the same object LoadScriptCode finds under the full file name.
        EXPECT_EQ(LoadScriptCode("scripts/run.lua", nullptr), asset);
    }
    // Once the map is destroyed nothing holds the chunk, so the registry no longer finds it.
    EXPECT_EQ(mRegistry.Find("scripts/run.lua"), nullptr);
    RegisterAssetLoader("lua", TAssetLoader());
}

} // namespace
