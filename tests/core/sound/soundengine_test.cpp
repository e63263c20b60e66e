// Sound inside the running engine, without a sound card (SDL's dummy
// driver): the platform's manager is the one sounds use, sounds are shared
// through the asset registry by name, preload choice and group, asset maps
// load ".ogg" names and refuse ".spx" ones, and the event pump's service
// delivers completion on the main thread.

#include "core/platform/assetmanager.h"
#include "core/platform/assetmap.h"
#include "core/platform/filemap.h"
#include "core/platform/platform.h"
#include "core/platform/platformservices.h"
#include "core/platform/runengine.h"
#include "core/platform/settings.h"
#include "soundtestsupport.h"
#include "tests/core/platform/enginesandbox.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

// The test body that GameMainForTest runs inside the engine; it is set before RunEngine and
// cleared after it returns.
std::function<void(TPlatform*)> gBody;

int GameMainForTest(TPlatform* platform, const char*)
{
    gBody(platform);
    return 0;
}

// Returns the contents of the first logfile.txt found anywhere under root, or an empty string when
// there is none.
std::string FindLog(const std::string& root)
{
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.path().filename() == "logfile.txt") {
            std::ifstream in(entry.path(), std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    return "";
}

TEST(SoundInEngine, SharesSoundsLoadsAssetsAndReportsThroughThePump)
{
    hmtest::TEngineSandbox sandbox("sound", 100);
    ASSERT_FALSE(sandbox.GetRoot().empty());
    TPlatformServices services;
    // With MakeSoundManager installed, the engine creates a manager that sounds then find through
    // GetSoundManager; the default services are restored after the run.
    services.makeSoundManager = &MakeSoundManager;
    SetPlatformServices(services);
    RegisterOggDataSource();
    RegisterSoundAssetLoaders();
    const std::string& bell = hmtest::Tone(0.5, 1);

    hmtest::TRecordingCallBack done;
    bool ran = false;
    gBody = [&](TPlatform* platform) {
        ran = true;
        TSoundManager* manager = GetSoundManager();
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager, platform->GetSoundService());
        EXPECT_FALSE(manager->IsInitialised()) << "no device under the dummy driver";
        // The same Ogg bytes are registered under a .spx name, which must be refused by its
        // extension.
        RegisterMemoryFile("sounds/bell.ogg", bell.data(), bell.size());
        RegisterMemoryFile("sounds/voice.spx", bell.data(), bell.size());

        auto grouped = TSound::Get("sounds/bell.ogg?group=5", true, 0);
        ASSERT_NE(grouped, nullptr);
        // Sounds are shared by a key of name, preload and group. The ?group=5 form and an explicit
        // group 5 therefore give one asset, while the streamed form is another; the shared key is
        // "sounds/bell.ogg;1;5".
        EXPECT_EQ(TSound::Get("sounds/bell.ogg", true, 5), grouped);
        EXPECT_NE(TSound::Get("sounds/bell.ogg", false, 5), grouped) << "streamed is another sound";
        EXPECT_EQ(TAssetManager::GetInstance()->Find("sounds/bell.ogg;1;5"), grouped);

        TAssetMap map;
        // Added without extension or preload, the asset is stored under the name as given, query
        // included, with preload 0 and group 2, and is still retrieved from the map by its .ogg
        // name.
        map.AddAsset("sounds/bell?group=2");
        auto loaded =
            AssetCast<TSound>(map.GetTyped("sounds/bell.ogg?group=2", TSound::GetClassId(), nullptr));
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetGroup(), 2);
        EXPECT_EQ(TAssetManager::GetInstance()->Find("sounds/bell?group=2;0;2"), loaded);
        map.AddAsset("sounds/voice.spx");
        EXPECT_EQ(GetSound(map, "sounds/voice.spx"), nullptr);

        auto instance = grouped->Play(false);
        ASSERT_NE(instance, nullptr);
        instance->SetSound(&done, nullptr);
        // Each pass advances the sandbox clock by 10 and pumps one event, whose service delivers
        // completion; real time limits the wait to 20 seconds.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        TEvent event;
        while (done.mCalls == 0 && std::chrono::steady_clock::now() < deadline) {
            sandbox.GetClock().Advance(10);
            platform->GetEvent(event);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(done.mCalls, 1);
        EXPECT_EQ(done.mThread, std::this_thread::get_id());
    };
    SettingsMap().clear();
    RunEngine(nullptr, nullptr, "--multiple", 1, &GameMainForTest, false);
    SetPlatformServices(TPlatformServices());
    gBody = nullptr;
    EXPECT_TRUE(ran);
    // Once the engine has run, no sound manager remains.
    EXPECT_EQ(GetSoundManager(), nullptr);

    const std::string log = FindLog(sandbox.GetRoot());
    // The run writes its own log file. It must hold the device error from initialising without a
    // card and the three refusals of the .spx asset.
    EXPECT_NE(log.find("DX Error:  (0x88780078), File .\\soundmanager, Line 163"), std::string::npos) << log;
    EXPECT_NE(log.find("TSound::Get: No valid sound file found: sounds/voice.spx"), std::string::npos);
    EXPECT_NE(log.find("TAssetMap::AddAsset: Error loading sounds/voice.spx"), std::string::npos);
    EXPECT_NE(log.find("Sound asset not found: sounds/voice.spx"), std::string::npos);
}

} // namespace
