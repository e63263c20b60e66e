#pragma once
// The portal tests' surroundings: a headless platform on a fake clock whose
// host channel leads to a test host, the game's sound manager (its master
// volume is what the bridge mutes), a probe that counts the states the bus
// hears, and the bridge reset before and after each test.

#include "core/os/system/clock.h"
#include "core/os/window/fakeeventsource.h"
#include "core/platform/event.h"
#include "core/platform/gamestate.h"
#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/platform/platformimpl.h"
#include "core/platform/platformservices.h"
#include "core/platform/settings.h"
#include "core/services/portal/portal.h"
#include "core/sound/soundmanager.h"
#include "tools/portalhost/testhost.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace hmtest {

// Sees every state change before the portal handler (it is added first).
class TStateProbe : public TGameStateHandler {
public:
    bool SetState(const char* name, const char* value) override
    {
        if (std::string(name) == "windowmessage")
            ++windowMessages;
        return false;
    }
    int windowMessages = 0;
};

class PortalTest : public testing::Test {
protected:
    void SetUp() override
    {
        mFolder = std::filesystem::temp_directory_path() /
                  ("hm_portal_" + std::to_string(::getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(mFolder);
        std::filesystem::create_directories(mFolder);
        ::setenv("XDG_DATA_HOME", mFolder.string().c_str(), 1);
        SettingsMap().clear();
        ResetPortalBridge();
        SetCommandLineText(CommandLine());
        TPlatformServices services;
        SetPortalServices(services);
        SetPlatformServices(services);
        TPlatformImpl::TOptions options;
        options.allowMultiple = true;
        options.eventSource = &mSource;
        mPlatform = std::make_unique<TPlatform>(std::make_unique<TPlatformImpl>(options));
        OpenLog(mFolder.string().c_str());
        ASSERT_TRUE(mHost.IsReady());
        ASSERT_TRUE(mPlatform->GetImpl()->AttachHost(static_cast<unsigned>(mHost.GetGameDescriptor())));
        mHost.ReleaseGameDescriptor();
        // The host's messages reach the game through the main window.
        ASSERT_TRUE(mPlatform->GetImpl()->CreateMainWindow());
        mSound = std::make_unique<TSoundManager>();
        auto probe = std::make_unique<TStateProbe>();
        mProbe = probe.get();
        TGameState::GetInstance()->AddHandler(std::move(probe));
    }
    void TearDown() override
    {
        mSound.reset();
        mPlatform.reset();
        OpenLog(nullptr);
        SetPlatformServices(TPlatformServices());
        ResetPortalBridge();
        SetCommandLineText("");
        SettingsMap().clear();
        std::filesystem::remove_all(mFolder);
    }

    // The command line the platform starts with.
    virtual const char* CommandLine() const { return ""; }

    // Switches the modes on ("msn", "zylom", "aol") and hands the handler
    // the command line, as the start-up does.
    void Start(std::initializer_list<const char*> modes, const char* commandLine = "")
    {
        for (std::string mode : modes) {
            if (mode == "msn")
                EnableMsnMode();
            else if (mode == "zylom")
                EnableZylomMode();
            else
                EnableAolMode();
        }
        State("cmdline", commandLine);
    }
    static void State(const char* name, const std::string& value)
    {
        TGameState::GetInstance()->SetState(name, value.c_str());
    }
    static std::string Get(const char* name) { return TGameState::GetInstance()->GetState(name).CStr(); }

    // One pass of the event pump (which first runs the start-up states).
    TEvent Pump()
    {
        TEvent event;
        mPlatform->GetEvent(event);
        return event;
    }
    // The host sends message `number`; the pump delivers it.
    void HostSays(uint32_t number)
    {
        ASSERT_TRUE(mHost.Send(number));
        const int before = mProbe->windowMessages;
        for (int i = 0; i < 5 && mProbe->windowMessages == before; ++i)
            Pump();
        ASSERT_EQ(mProbe->windowMessages, before + 1) << "host message " << number << " not delivered";
    }
    // The commands the host has received since the last look.
    std::vector<std::string> Commands() { return mHost.TakeCommands(); }
    float Master() const { return mSound->GetGroupVolume(-1); }
    std::string LogText() const
    {
        std::ifstream in(mFolder / "logfile.txt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    os::TFakeClock mClock{10000};
    os::TScopedClock mScopedClock{mClock};
    os::TFakeEventSource mSource;
    TPortalTestHost mHost;
    std::unique_ptr<TPlatform> mPlatform;
    std::unique_ptr<TSoundManager> mSound;
    TStateProbe* mProbe = nullptr;
    std::filesystem::path mFolder;
};

} // namespace hmtest
