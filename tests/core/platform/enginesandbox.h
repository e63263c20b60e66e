#pragma once
// Surroundings for running the engine headless in a test: a temporary root
// that the XDG data and runtime folders point into, a fake clock, and a
// scripted event source that the next platforms read instead of SDL's queue.
// The engine moves the current folder while it runs; the sandbox puts it
// back and removes the root when it goes.

#include "core/os/system/clock.h"
#include "core/os/window/fakeeventsource.h"
#include "core/platform/runengine.h"

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace hmtest {

class TEngineSandbox {
public:
    // The root is "/tmp/hm_<name>_XXXXXX"; the clock starts at `startMs`.
    TEngineSandbox(const std::string& name, uint32_t startMs) : mClock(startMs)
    {
        std::string pattern = "/tmp/hm_" + name + "_XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) {
            mRoot = pattern;
            setenv("XDG_DATA_HOME", (mRoot + "/data").c_str(), 1);
            setenv("XDG_RUNTIME_DIR", mRoot.c_str(), 1);
        }
        SetEngineEventSource(&mSource);
    }
    ~TEngineSandbox()
    {
        SetEngineEventSource(nullptr);
        std::filesystem::current_path(mFolder);
        if (!mRoot.empty())
            std::filesystem::remove_all(mRoot);
    }
    TEngineSandbox(const TEngineSandbox&) = delete;
    TEngineSandbox& operator=(const TEngineSandbox&) = delete;

    // Empty when the temporary folder could not be made.
    const std::string& GetRoot() const { return mRoot; }
    os::TFakeClock& GetClock() { return mClock; }
    os::TFakeEventSource& GetSource() { return mSource; }

protected:
    os::TFakeClock mClock;
    os::TScopedClock mScopedClock{mClock};
    os::TFakeEventSource mSource;
    std::string mRoot;
    std::string mFolder = std::filesystem::current_path().string();
};

} // namespace hmtest
