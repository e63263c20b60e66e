/*
 * Tests TGameState: a store of named string values that offers each change to its handlers in
 * order, passes each read through all of them, asks them yes/no queries, and drives the sound
 * service for the "mute" state. The fixture supplies the sound service through a callback that can
 * return null, and it adds handlers that log what they are offered into one shared journal. The
 * Plugins tests load handler modules through TDllGameState from a scratch assets folder and use
 * dlopen with RTLD_NOLOAD to check whether a module is still loaded.
 */
#include "core/platform/gamestate.h"

#include "core/platform/dllgamestate.h"
#include "core/platform/filemap.h"
#include "core/platform/soundservice.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Records every volume call.
class TRecordingSound : public TSoundService {
public:
    bool Init() override { return true; }
    void Service() override {}
    void SetActive(bool) override {}
    // GetGroupVolume is const but still logs, which is why mCalls is mutable.
    float GetGroupVolume(int group) const override
    {
        mCalls.push_back("get " + std::to_string(group));
        return mVolume;
    }
    void SetMasterVolume(float volume) override
    {
        // std::to_string writes six decimals, so the first four characters log 0.75 as "0.75" and
        // 0 as "0.00".
        mCalls.push_back("set " + std::to_string(volume).substr(0, 4));
        mVolume = volume;
    }
    float mVolume = 0.75f;
    mutable std::vector<std::string> mCalls;
};

// Records what it is offered into a shared journal, under its own name.
class TJournalHandler : public TGameStateHandler {
public:
    // The journal is held by reference, so it must outlive the handler. In the fixture, mJournal
    // outlives every handler that mState owns.
    TJournalHandler(std::string name, std::vector<std::string>& journal)
        : mName(std::move(name)), mJournal(journal)
    {
    }
    bool SetState(const char* name, const char* value) override
    {
        mJournal.push_back(mName + ":" + name + "=" + value);
        // The handler claims the change only when the name equals mConsume.
        return mConsume == name;
    }
    TString GetState(const char* name, const TString& value) override
    {
        if (mRewrite.empty())
            return value;
        // Appends mRewrite to the value it was given, so chained handlers stack their suffixes in
        // order.
        return TString((std::string(value.CStr()) + mRewrite).c_str());
    }
    bool QueryPause() override
    {
        mJournal.push_back(mName + ":pause?");
        return mPause;
    }
    bool QueryMuteGame() override { return mMute; }

    std::string mName;
    std::vector<std::string>& mJournal;
    std::string mConsume;
    std::string mRewrite;
    bool mPause = false;
    bool mMute = false;
};

class GameState : public testing::Test {
protected:
    TRecordingSound mSound;
    std::vector<std::string> mJournal;
    // The callback reads mWithSound each time it is called, so a test can take the sound service
    // away between two SetState calls.
    TGameState mState{[this] { return mWithSound ? &mSound : nullptr; }};
    bool mWithSound = true;

    // The raw pointer is taken before ownership moves to mState, so the test can still tune the
    // handler. It stays valid as long as mState lives.
    TJournalHandler* AddHandler(const std::string& name)
    {
        auto handler = std::make_unique<TJournalHandler>(name, mJournal);
        TJournalHandler* raw = handler.get();
        mState.AddHandler(std::move(handler));
        return raw;
    }
};

TEST_F(GameState, PlusPlusCountsFromTheCurrentNumber)
{
    // "++name" raises the stored number by one. An unset, empty or non-numeric value counts as 0,
    // so it becomes "1". Values outside the int range are read as its ends: -99999999999 becomes
    // -2147483648 and then -2147483647. The "++" key itself stores nothing.
    struct {
        const char* before; // null: never set
        const char* after;
    } const cases[] = {{nullptr, "1"},
                       {"7", "8"},
                       {"abc", "1"},
                       {"-3", "-2"},
                       {"", "1"},
                       // Counts beyond the int range read as its ends; the top stays.
                       {"2147483646", "2147483647"},
                       {"2147483647", "2147483647"},
                       {"99999999999", "2147483647"},
                       {"-99999999999", "-2147483647"}};
    for (const auto& c : cases) {
        TGameState state([] { return nullptr; });
        if (c.before)
            state.SetState("levels", c.before);
        state.SetState("++levels", "whatever");
        EXPECT_STREQ(state.GetState("levels").CStr(), c.after) << (c.before ? c.before : "(unset)");
        EXPECT_STREQ(state.GetState("++levels").CStr(), "");
    }
    // One plus sign is part of the name.
    mState.SetState("+one", "x");
    EXPECT_STREQ(mState.GetState("+one").CStr(), "x");
    EXPECT_STREQ(mState.GetState("one").CStr(), "");
}

TEST_F(GameState, MuteSavesOnceAndRestoresOnlyWhatItSaved)
{
    // The first mute reads group -1 at 0.75, saves that value and sets the volume to 0, and the
    // second mute makes no call. The first unmute restores 0.75 and resets the saved volume to 0,
    // so the second unmute makes no call either.
    mState.SetState("mute", "1");
    mState.SetState("mute", "1");
    EXPECT_EQ(mSound.mCalls, (std::vector<std::string>{"get -1", "set 0.00"}));
    EXPECT_FLOAT_EQ(mState.GetSavedVolume(), 0.75f);
    EXPECT_TRUE(mState.QueryMuteGame());

    mState.SetState("mute", "0");
    mState.SetState("mute", "0");
    EXPECT_EQ(mSound.mCalls, (std::vector<std::string>{"get -1", "set 0.00", "set 0.75"}));
    EXPECT_FLOAT_EQ(mSound.mVolume, 0.75f);
    EXPECT_FLOAT_EQ(mState.GetSavedVolume(), 0.0f);
    EXPECT_FALSE(mState.QueryMuteGame());
}

TEST_F(GameState, ConsumedMuteSavesNothingSoUnmuteRestoresNothing)
{
    // When a handler consumes "mute", the value is still stored but no volume is saved or set. The
    // later unmute finds nothing saved and makes no call.
    TJournalHandler* handler = AddHandler("portal");
    handler->mConsume = "mute";
    mState.SetState("mute", "1");
    EXPECT_STREQ(mState.GetState("mute").CStr(), "1"); // stored all the same
    handler->mConsume.clear();
    mState.SetState("mute", "0");
    EXPECT_TRUE(mSound.mCalls.empty());
    EXPECT_FLOAT_EQ(mSound.mVolume, 0.75f);
}

TEST_F(GameState, MuteWithoutSoundManagerMakesNoVolumeCall)
{
    // Without a sound service the mute saves nothing, so unmuting after the service returns makes
    // no call.
    mWithSound = false;
    mState.SetState("mute", "1");
    mWithSound = true;
    mState.SetState("mute", "0");
    EXPECT_TRUE(mSound.mCalls.empty());
}

TEST_F(GameState, HandlersAreOfferedChangesInOrderUntilOneConsumes)
{
    // Handlers are asked in the order they were added. "score" reaches all three, while "level"
    // stops at b, which consumes it, so c never sees it. The value is stored anyway.
    AddHandler("a");
    AddHandler("b")->mConsume = "level";
    AddHandler("c");
    mState.SetState("score", "10");
    mState.SetState("level", "2");
    EXPECT_EQ(mJournal,
              (std::vector<std::string>{"a:score=10", "b:score=10", "c:score=10", "a:level=2", "b:level=2"}));
    EXPECT_STREQ(mState.GetState("level").CStr(), "2");
}

TEST_F(GameState, ReadsPassThroughEveryHandlerInOrder)
{
    // An unset read gives "". After that, each handler in turn appends its suffix, even to an
    // unset value.
    EXPECT_STREQ(mState.GetState("never").CStr(), "");
    AddHandler("a")->mRewrite = "-a";
    AddHandler("b")->mRewrite = "-b";
    mState.SetState("name", "x");
    EXPECT_STREQ(mState.GetState("name").CStr(), "x-a-b");
    EXPECT_STREQ(mState.GetState("unset").CStr(), "-a-b");
}

TEST_F(GameState, QueriesStopAtTheFirstTrue)
{
    // With no handlers every query is false. QueryPause stops at b, so c is never asked, and
    // QueryMuteGame turns true once any handler says so.
    EXPECT_FALSE(mState.QueryPause());
    EXPECT_FALSE(mState.QueryRestartMode());
    EXPECT_FALSE(mState.QueryJumpToMenu());
    AddHandler("a");
    AddHandler("b")->mPause = true;
    AddHandler("c");
    EXPECT_TRUE(mState.QueryPause());
    EXPECT_EQ(mJournal, (std::vector<std::string>{"a:pause?", "b:pause?"}));
    EXPECT_FALSE(mState.QueryMuteGame());
    AddHandler("d")->mMute = true;
    EXPECT_TRUE(mState.QueryMuteGame());
}

TEST(GameStateSingleton, NeedsThePlatform)
{
    // The platform is not set up in this test, so both accessors return null.
    EXPECT_EQ(TGameState::GetInstance(), nullptr);
    EXPECT_EQ(TGameState::PeekInstance(), nullptr);
}

// Plug-ins are copied into a scratch installation whose assets folder is
// the only place they may load from.
class Plugins : public testing::Test {
protected:
    void SetUp() override
    {
        // Copies the test modules into a fresh scratch folder: two into assets/ and one planted
        // copy into user/. All three names are put in FileMap so they resolve, which makes any
        // refusal depend only on where the file lies.
        char pattern[] = "/tmp/hm_plugins_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mRoot = pattern;
        mAssets = mRoot + "/assets/";
        fs::create_directories(mAssets);
        fs::create_directories(mRoot + "/user");
        fs::copy_file(HM_TEST_PLUGIN, mAssets + "good.qzmod");
        fs::copy_file(HM_TEST_PLUGIN_NOHANDLER, mAssets + "nohandler.qzmod");
        fs::copy_file(HM_TEST_PLUGIN, mRoot + "/user/planted.qzmod");
        FileMap()["good.qzmod"] = (mAssets + "good.qzmod").c_str();
        FileMap()["nohandler.qzmod"] = (mAssets + "nohandler.qzmod").c_str();
        FileMap()["planted.qzmod"] = (mRoot + "/user/planted.qzmod").c_str();
    }
    void TearDown() override
    {
        ClearFileMap();
        fs::remove_all(mRoot);
    }
    bool IsLoaded(const std::string& path)
    {
        // With RTLD_NOLOAD, dlopen returns a handle only for a library that is already loaded and
        // does not load it. The dlclose drops the extra reference this check took.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle)
            dlclose(handle);
        return handle != nullptr;
    }
    std::string mRoot;
    std::string mAssets;
};

TEST_F(Plugins, LoadedHandlerSeesAndShapesTheStates)
{
    TGameState state([] { return nullptr; });
    auto handler = std::make_unique<TDllGameState>();
    // These checks show the test module records the last name set in "lastset", serves "plugin",
    // and after "pause" answers true to QueryPause and QueryJumpToMenu. "consume" is still stored
    // even though the module claims it.
    ASSERT_TRUE(handler->Load("good.qzmod", mAssets.c_str()));
    state.AddHandler(std::move(handler));

    state.SetState("cmdline", "-x");
    EXPECT_STREQ(state.GetState("lastset").CStr(), "cmdline");
    EXPECT_STREQ(state.GetState("plugin").CStr(), "from-plugin");
    EXPECT_STREQ(state.GetState("cmdline").CStr(), "-x");
    state.SetState("consume", "1");
    EXPECT_STREQ(state.GetState("consume").CStr(), "1");
    EXPECT_FALSE(state.QueryPause());
    state.SetState("pause", "1");
    EXPECT_TRUE(state.QueryPause());
    EXPECT_TRUE(state.QueryJumpToMenu());
    EXPECT_FALSE(state.QueryRestartMode());
}

TEST_F(Plugins, HandlerlessAndForeignModulesAreRefusedAndUnloaded)
{
    const std::string noHandler = fs::canonical(mAssets + "nohandler.qzmod").string();
    {
        TDllGameState handler;
        // A module without a handler fails Load but stays loaded while its TDllGameState exists,
        // and it answers as an empty handler. Destroying the TDllGameState unloads the module.
        EXPECT_FALSE(handler.Load("nohandler.qzmod", mAssets.c_str()));
        EXPECT_TRUE(IsLoaded(noHandler));
        // Answers as a handler with nothing behind it.
        EXPECT_FALSE(handler.SetState("a", "b"));
        EXPECT_STREQ(handler.GetState("a", "kept").CStr(), "kept");
        EXPECT_FALSE(handler.QueryPause());
    }
    EXPECT_FALSE(IsLoaded(noHandler));

    struct {
        const char* name;
    } const refused[] = {{"planted.qzmod"}, {"missing.qzmod"}, {""}};
    for (const auto& c : refused) {
        TDllGameState handler;
        EXPECT_FALSE(handler.Load(c.name, mAssets.c_str())) << c.name;
    }
    EXPECT_FALSE(IsLoaded(fs::canonical(mRoot + "/user/planted.qzmod").string()));
}

} // namespace
