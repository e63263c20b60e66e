/*
 * Gives each test its own temporary folder, named by process id and test name, with an assets
 * subfolder, and points the log at that folder. SetUp then installs renderer textures, rebuilds
 * the draw state and brings up an 800 by 600 display against a 1024 by 768 desktop. TearDown
 * undoes these steps and deletes the folder. PutPsd writes fixture bytes into the assets folder,
 * and Log reads back logfile.txt.
 */
#pragma once
// The software display the scene tests draw and hit-test on, and a scratch
// assets folder for the PSD files they write.

#include "core/graphics/display/drawstate.h"
#include "core/graphics/display/renderer.h"
#include "core/graphics/textures/renderertextures.h"
#include "core/os/display/display.h"
#include "core/platform/log.h"
#include "core/platform/settings.h"
#include "tests/core/graphics/psd/psdfixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace hmtest {

class TSceneDisplay : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id plus the test name keeps parallel runs and separate tests from sharing
        // one folder.
        mFolder = std::filesystem::temp_directory_path() /
                  ("hm_scenes_" + std::to_string(::getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(mFolder / "assets");
        OpenLog(mFolder.string().c_str());
        InstallRendererTextures();
        // Destroy before Get, so each test starts from a new draw state rather than one left by
        // the previous test.
        TDrawState::Destroy();
        TDrawState::Get();
        TRenderer* renderer = GetRenderer();
        os::TDisplayConfig config = os::MakeDefaultDisplayConfig();
        config.desktop = {1024, 768, 32, 60};
        renderer->GetContext().SetDisplayConfig(config);
        renderer->SetDisplay(800, 600, false, false, true, false);
        // A fatal failure in SetUp makes gtest skip the test body.
        ASSERT_TRUE(renderer->IsDisplayReady());
    }
    void TearDown() override
    {
        TDrawState::Destroy();
        UninstallRendererTextures();
        // Clearing the settings keeps values stored by one test from reaching the next.
        SettingsMap().clear();
        OpenLog(nullptr);
        // The log file lives inside mFolder, so it goes with the folder.
        std::filesystem::remove_all(mFolder);
    }

    std::string AssetsFolder() const { return (mFolder / "assets").string(); }
    void PutPsd(const std::string& name, const TPsdFixture& psd)
    {
        // The ASSERT returns only from this helper, so the calling test keeps running unless it
        // checks for a fatal failure.
        ASSERT_TRUE(WriteFileBytes((mFolder / "assets" / name).string(), psd.Bytes()));
    }
    std::string Log() const
    {
        // If the file is missing, the stream fails and an empty string is returned.
        std::ifstream in(mFolder / "logfile.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path mFolder;
};

} // namespace hmtest
