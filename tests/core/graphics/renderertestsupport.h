/*
 * Builds every renderer test on a per-test scratch folder, a recording host and fake textures.
 * SetUp makes the folder with "user" and "common" subfolders, points the data folders and the log
 * at it, installs the host and textures, and registers a hook that counts each display object made
 * and hands its fault injector to `arm`. MakeRenderer can be called again mid-test to start over
 * on another display configuration, and TearDown removes the hook, the installed objects and the
 * folder. Tests then check the host's records, the renderer's data and the log file instead of
 * real windows.
 */
#pragma once
// Shared fixture of the renderer tests: a recording platform host, a log in
// a scratch folder, a fresh draw state and renderer per test, fault arming
// on every display object the renderer makes, and fake textures.

#include "core/graphics/display/display.h"
#include "core/graphics/display/drawstate.h"
#include "core/graphics/display/renderer.h"
#include "core/graphics/display/rendererhost.h"
#include "core/graphics/textures/textureaccess.h"
#include "core/graphics/display/vertexsource.h"
#include "core/os/display/display.h"
#include "core/os/system/clock.h"
#include "core/platform/filemap.h"
#include "core/platform/log.h"
#include "core/platform/platformtime.h"
#include "core/platform/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace hmtest {

// One message box as the renderer showed it; tests search `text` for substrings rather than
// comparing it whole.
struct TBox {
    std::string caption;
    std::string text;
    TRendererHost::TBoxIcon icon;
};

// The flag fields answer the renderer's queries and the counters and vectors record its calls, so
// a test sets flags before a request and checks the records after it.
class TFakeHost : public TRendererHost {
public:
    bool pq = false;
    bool zylom = false;
    bool hosted = false;
    bool parent = false;
    // Defaults to true, so only a test that clears it sees the external parent as lost.
    bool parentExists = true;
    float scale = 1.0f;
    bool active = true;
    bool foreground = true;
    bool suspended = false;
    // Returned by GetAssetCount; zero unless a test sets it.
    size_t assets = 0;
    bool windowManager = true;
    bool wmSuspended = false;

    std::vector<TBox> boxes;
    std::vector<int> exits;
    std::vector<int> quits;
    // Sum of all requested sleeps instead of a real wait, so 500 in a test means, for example,
    // five sleeps of 100 ms.
    uint32_t slept = 0;
    int displayChanged = 0;
    int released = 0;
    int restored = 0;
    int listeners = 0;
    int invalidated = 0;
    int cursorApplied = 0;
    // One entry per SetWindowMode call, in call order; the width and height passed are not kept.
    std::vector<std::pair<bool, bool>> windowModes; // full screen, child

    bool HasPqOption() override { return pq; }
    bool IsZylomMode() override { return zylom; }
    bool IsHosted() override { return hosted; }
    bool HasExternalParent() override { return parent; }
    bool ExternalParentExists() override { return parentExists; }
    float GetDisplayScale() override { return scale; }
    bool IsAppActive() override { return active; }
    bool IsForeground() override { return foreground; }
    bool IsSuspendedFullScreen() override { return suspended; }
    void SetWindowMode(bool fullScreen, int, int, bool child) override
    {
        windowModes.emplace_back(fullScreen, child);
    }
    // The window is always reported at the origin.
    void GetWindowPosition(int& x, int& y) override { x = y = 0; }
    void ShowMessageBox(const char* caption, const char* text, TBoxIcon icon) override
    {
        boxes.push_back({caption, text, icon});
    }
    // Only records the code and returns, so the renderer carries on past a fatal path and the test
    // can check its state afterwards.
    void ExitProcess(int code) override { exits.push_back(code); }
    void PostQuit(int code) override { quits.push_back(code); }
    void Sleep(uint32_t ms) override { slept += ms; }
    void SetDisplayChanged() override { ++displayChanged; }
    size_t GetAssetCount() override { return assets; }
    void ReleaseAllAssets() override { ++released; }
    void RestoreAllAssets() override { ++restored; }
    void RunTextureListeners() override { ++listeners; }
    void ApplyCursor() override { ++cursorApplied; }
    bool HasWindowManager() override { return windowManager; }
    bool IsWindowManagerSuspended() override { return wmSuspended; }
    void InvalidateWindows() override { ++invalidated; }
    void DrawOverlayText(const TString& text) override { overlay.push_back(text.CStr()); }
    std::vector<std::string> overlay;
    // The root is always 800 x 600, the size most tests request.
    void GetRootSize(int& w, int& h) override
    {
        w = 800;
        h = 600;
    }
};

// Textures for the renderer: a surface per fake texture. The TTexture
// pointers are never dereferenced; they only name an entry.
class TFakeTextures : public TTextureAccess {
public:
    // What the renderer gets back for one fake texture; an unknown texture yields the default: no
    // surface, size 0 by 0, not plain.
    struct TEntry {
        std::shared_ptr<os::TSurface> surface;
        bool plain = false;
        int width = 0;
        int height = 0;
    };

    // A shared int serves as the allocation behind each TTexture pointer; the pointer is only ever
    // used as a map key.
    std::shared_ptr<TTexture> Make(std::shared_ptr<os::TSurface> surface, int width, int height,
                                   bool plain = false)
    {
        auto owner = std::make_shared<int>(0);
        // Keeping every owner alive for the fixture's lifetime stops a freed address from being
        // reused as the key of a later texture.
        mOwners.push_back(owner);
        // Aliasing constructor: the returned pointer shares ownership of the int but points at its
        // address retyped as TTexture.
        std::shared_ptr<TTexture> texture(owner, reinterpret_cast<TTexture*>(owner.get()));
        mEntries[texture.get()] = TEntry{std::move(surface), plain, width, height};
        return texture;
    }
    std::shared_ptr<os::TSurface> GetSurface(const TTexture& t) override { return Find(t).surface; }
    bool IsPlainSurface(const TTexture& t) override { return Find(t).plain; }
    void GetSize(const TTexture& t, int& w, int& h) override
    {
        w = Find(t).width;
        h = Find(t).height;
    }
    void OnDisplayCreated() override { ++displaysCreated; }
    // Counts each begin and answers with `acceptTargets`, so a test can make render targets
    // refuse; the mode is ignored.
    bool BeginRenderTarget(const std::shared_ptr<TTexture>&, int mode) override
    {
        ++targetsBegun;
        return acceptTargets;
    }
    void EndRenderTarget() override { ++targetsEnded; }

    int displaysCreated = 0;
    int targetsBegun = 0;
    int targetsEnded = 0;
    bool acceptTargets = true;

private:
    // operator[] inserts a default entry for a texture never made here instead of failing.
    const TEntry& Find(const TTexture& t) { return mEntries[&t]; }
    std::map<const TTexture*, TEntry> mEntries;
    std::vector<std::shared_ptr<int>> mOwners;
};

// One adapter (the primary) listing 640x480 to 1024x768 at 16 and 32 bits,
// one hardware device, the usual formats, a 1024x768x32 desktop.
inline os::TDisplayConfig MakeConfig()
{
    os::TDisplayConfig config;
    os::TAdapterInfo adapter;
    adapter.name = "primary";
    adapter.description = "Test display";
    adapter.identifier.driver = "testdriver";
    adapter.identifier.description = "Test display";
    // Three sizes by two depths gives six modes, all at 60 Hz, in size-major order.
    for (auto size : {std::pair{640u, 480u}, {800u, 600u}, {1024u, 768u}})
        for (uint32_t bpp : {16u, 32u})
            adapter.modes.push_back(os::TDisplayMode{size.first, size.second, bpp, 60});
    config.adapters.push_back(adapter);
    os::TDeviceCaps device;
    device.guid = os::TGuid{1, 2, 3};
    device.name = "hardware";
    device.devCaps = os::kDevCapsHwRasterization | os::kDevCapsHwTransformAndLight;
    config.devices.push_back(device);
    config.textureFormats = {os::kFormatA8R8G8B8, os::kFormatX8R8G8B8, os::kFormatR5G6B5};
    config.zBufferFormats = {os::kFormatZ16, os::kFormatZ24X8};
    config.desktop = os::TDisplayMode{1024, 768, 32, 60};
    return config;
}

class RendererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and test name keep concurrent runs and tests apart; the folder is emptied
        // first in case an earlier run left it behind.
        mFolder = std::filesystem::temp_directory_path() /
                  ("hm_renderer_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(mFolder);
        std::filesystem::create_directories(mFolder / "user");
        std::filesystem::create_directories(mFolder / "common");
        SetDataFolders((mFolder / "user").string().c_str(), (mFolder / "common").string().c_str(), "");
        OpenLog(mFolder.string().c_str());
        // Cleared so settings written by one test cannot reach the next.
        SettingsMap().clear();
        SetRendererHost(&host);
        SetTextureAccess(&textures);
        // Runs for each display object the renderer makes, including fallback retries; `arm` is
        // read at each call, so assigning it mid-test affects only displays made later.
        CDisplay::SetDisplayMadeHook([this](os::TDisplay& display) {
            ++displaysMade;
            if (arm)
                arm(display.Faults());
        });
        MakeRenderer();
    }

    void TearDown() override
    {
        TDrawState::Destroy();
        // Reset before the fixture ends because the hook captures `this`.
        CDisplay::SetDisplayMadeHook({});
        SetTextureAccess(nullptr);
        SetRendererHost(nullptr);
        // Closes the log before its folder is deleted.
        OpenLog(nullptr);
        SettingsMap().clear();
        std::filesystem::remove_all(mFolder);
    }

    // A fresh draw state and renderer (reading "common:display.xml" again).
    void MakeRenderer(const os::TDisplayConfig& config = MakeConfig())
    {
        // Destroying the draw state first makes Get build a new one, so no renderer state from
        // before the call remains.
        TDrawState::Destroy();
        state = TDrawState::Get();
        renderer = GetRenderer();
        // The configuration is installed after the renderer is obtained and before any display
        // request; by default it is MakeConfig().
        renderer->GetContext().SetDisplayConfig(config);
    }

    TPlatformData& Data() { return renderer->GetData(); }
    TDXContext& Context() { return renderer->GetContext(); }
    // Reaches only the display object that exists now; faults for displays made later have to go
    // through `arm`.
    os::TFaultInjector& Faults() { return Context().GetDirectDraw()->Faults(); }

    std::string Log() const
    {
        // Re-reads the whole file on each call, so lines from earlier in the same test, even from
        // before a MakeRenderer, still count.
        std::ifstream in(mFolder / "logfile.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }
    int CountLogged(const std::string& text) const
    {
        const std::string log = Log();
        int n = 0;
        // Each search restarts one character after the last match, so overlapping matches count:
        // "aa" in "aaa" gives 2.
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    }
    std::filesystem::path CommonFolder() const { return mFolder / "common"; }

    // A w x h A8R8G8B8 texture surface of the open display, its pixels
    // filled row by row from `argb` (as many as given).
    std::shared_ptr<TTexture> MakeTexture(int w, int h, const std::vector<uint32_t>& argb = {})
    {
        os::TSurfaceDesc desc;
        desc.width = uint32_t(w);
        desc.height = uint32_t(h);
        desc.format = os::kFormatA8R8G8B8;
        desc.caps = os::kCapsTexture;
        std::shared_ptr<os::TSurface> surface;
        // Needs an open display; without one the expectation fails and `surface` stays null.
        EXPECT_EQ(Context().GetDirectDraw()->CreateSurface(desc, surface), os::kResultOk);
        for (size_t i = 0; i < argb.size(); ++i)
            surface->Codec().Write(surface->Row(uint32_t(i) / uint32_t(w)) + (i % size_t(w)) * 4, argb[i]);
        return textures.Make(surface, w, h);
    }

    // An 800 x 600 display, ready for drawing.
    void OpenDisplay(bool fullScreen = false, int width = 800, int height = 600)
    {
        renderer->SetDisplay(width, height, fullScreen, false, false, false);
        // A failing ASSERT here only leaves this helper; the calling test keeps running unless it
        // checks for fatal failures.
        ASSERT_TRUE(renderer->IsDisplayReady());
    }

    TFakeHost host;
    TFakeTextures textures;
    TDrawState* state = nullptr;
    TRenderer* renderer = nullptr;
    // Incremented by the hook once per display object made, whether or not it succeeds.
    int displaysMade = 0;
    // Armed on every display object the renderer makes.
    std::function<void(os::TFaultInjector&)> arm;

private:
    std::filesystem::path mFolder;
};

} // namespace hmtest
