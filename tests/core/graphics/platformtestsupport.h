#pragma once
// Shared fixture of the tests that run the renderer on a real platform: a
// fake clock and event source, the user data in a scratch folder, and the
// main window (mWindowMade is false when there is no video driver).

#include "core/graphics/display/drawstate.h"
#include "core/os/system/clock.h"
#include "core/os/window/fakeeventsource.h"
#include "core/platform/platform.h"
#include "core/platform/platformimpl.h"
#include "core/platform/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace hmtest {

class PlatformTest : public testing::Test {
protected:
    // `name` tells the scratch folders of the fixtures apart.
    explicit PlatformTest(const char* name) : mName(name) {}

    void SetUp() override
    {
        mFolder = std::filesystem::temp_directory_path() / ("hm_" + mName + "_" + std::to_string(::getpid()));
        std::filesystem::create_directories(mFolder);
        ::setenv("XDG_DATA_HOME", mFolder.string().c_str(), 1);
        SettingsMap().clear();
        TPlatformImpl::TOptions options;
        options.allowMultiple = true;
        options.eventSource = &mSource;
        mPlatform = std::make_unique<TPlatform>(std::make_unique<TPlatformImpl>(options));
        mWindowMade = mPlatform->GetImpl()->CreateMainWindow();
    }
    void TearDown() override
    {
        TDrawState::Destroy();
        mPlatform.reset();
        std::filesystem::remove_all(mFolder);
    }

    os::TFakeClock mClock{5000};
    os::TScopedClock mScopedClock{mClock};
    os::TFakeEventSource mSource;
    std::unique_ptr<TPlatform> mPlatform;
    bool mWindowMade = false;

private:
    std::string mName;
    std::filesystem::path mFolder;
};

} // namespace hmtest
