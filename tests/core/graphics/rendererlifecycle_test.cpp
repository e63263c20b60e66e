// Display creation, switching, the fallbacks between full screen and
// windowed, broken markings, restores and the low-video-memory mode.

#include "renderertestsupport.h"

#include "core/os/display/device.h"

namespace hmtest {
namespace {

using Lifecycle = RendererTest;

// Opens a windowed display and expects the requested 800 x 600 window, the configuration keys
// written at creation, one release and one restore of assets, and the render states set on the new
// device, with a 16-bit depth buffer although the configuration also lists a 24-bit one.
TEST_F(Lifecycle, WindowedDisplayIsReadyWithTheInitialDeviceState)
{
    // One reported asset, so the released and restored counts below can be checked.
    host.assets = 1;
    OpenDisplay();
    EXPECT_FALSE(renderer->IsFullScreen());
    int w = 0, h = 0;
    bool full = true;
    renderer->GetWindowSize(w, h, full);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_FALSE(full);
    EXPECT_TRUE(renderer->CheckDevice());
    // "0" marks a working display; the frequency matches the 60 Hz modes of MakeConfig.
    EXPECT_EQ(GetConfig("dxbroken", ""), TString("0"));
    EXPECT_EQ(GetConfig("monitorfrequency", ""), TString("60"));
    EXPECT_EQ(Data().mDisplayBpp, 32);
    EXPECT_EQ(host.displayChanged, 1);
    EXPECT_EQ(host.released, 1);
    EXPECT_EQ(host.restored, 1) << "assets restore after the creation";
    EXPECT_EQ(host.listeners, 1);
    EXPECT_EQ(textures.displaysCreated, 1);
    ASSERT_FALSE(host.windowModes.empty());
    EXPECT_EQ(host.windowModes.back(), std::make_pair(false, false));

    // The device is read directly so the states set at creation can be checked without drawing.
    const os::TDevice& device = *Data().mDevice;
    using S = os::TRenderState;
    EXPECT_EQ(device.GetRenderState(S::ZEnable), 1u);
    EXPECT_EQ(device.GetRenderState(S::AlphaTestEnable), 1u);
    EXPECT_EQ(device.GetRenderState(S::AlphaRef), 1u);
    EXPECT_EQ(device.GetRenderState(S::AlphaFunc), uint32_t(os::kCmpGreaterEqual));
    EXPECT_EQ(device.GetRenderState(S::ShadeMode), uint32_t(os::kShadeGouraud));
    EXPECT_EQ(device.GetRenderState(S::Ambient), 0xFFFFFFFFu);
    EXPECT_EQ(device.GetMaterial().ambient.r, 0.5f);
    EXPECT_EQ(Context().GetBackBuffer()->GetAttachedSurface(os::kCapsZBuffer)->GetFormat(), os::kFormatZ16);
}

// A request identical to the current display, with the force flag clear, returns early: same
// device and no new display object; setting force re-creates it.
TEST_F(Lifecycle, SameRequestWithoutForceKeepsTheDevice)
{
    OpenDisplay();
    const auto device = Data().mDevice;
    const int made = displaysMade;
    // Argument order in these tests: width, height, full screen, force, then two flags always left
    // false here.
    renderer->SetDisplay(800, 600, false, false, false, false);
    EXPECT_TRUE(renderer->IsDisplayReady());
    EXPECT_EQ(Data().mDevice, device);
    EXPECT_EQ(displaysMade, made);
    renderer->SetDisplay(800, 600, false, true, false, false);
    EXPECT_NE(Data().mDevice, device) << "force re-creates";
}

// An inactive application ignores unforced requests and makes no display object, but a forced
// request still opens one.
TEST_F(Lifecycle, InactiveApplicationWaitsForAForcedRequest)
{
    host.active = false;
    renderer->SetDisplay(800, 600, false, false, false, false);
    EXPECT_FALSE(renderer->IsDisplayReady());
    EXPECT_EQ(displaysMade, 0);
    renderer->SetDisplay(800, 600, false, true, false, false);
    EXPECT_TRUE(renderer->IsDisplayReady());
}

TEST_F(Lifecycle, FullScreenUsesTheListedModeAndTogglesBack)
{
    // Before any display exists the switch fails without making a display or showing a box.
    EXPECT_FALSE(renderer->SetFullScreen(true)) << "no display to switch yet";
    EXPECT_EQ(displaysMade, 0);
    EXPECT_TRUE(host.boxes.empty());
    OpenDisplay(true);
    EXPECT_TRUE(renderer->IsFullScreen());
    // Full screen takes the listed 800 x 600 x 32 mode at 60 Hz, not the 1024 x 768 desktop, and
    // holds exclusive access until switched back to a window.
    EXPECT_EQ(Context().GetDisplayMode(), (os::TDisplayMode{800, 600, 32, 60}));
    EXPECT_TRUE(Context().GetDirectDraw()->IsExclusive());
    EXPECT_EQ(host.windowModes.back(), std::make_pair(true, false));
    EXPECT_TRUE(renderer->SetFullScreen(false));
    EXPECT_FALSE(renderer->IsFullScreen());
    EXPECT_TRUE(renderer->IsDisplayReady());
    EXPECT_FALSE(Context().GetDirectDraw()->IsExclusive());
}

// One windowed request expected to end up full screen, with the log line naming the reason.
struct TForcedCase {
    const char* name;
    os::TDisplayMode desktop;
    bool lowMemory;
    const char* line;
};

TEST_F(Lifecycle, WindowedRequestsThatCannotBeWindowedAreForcedFullScreen)
{
    // Reasons: a desktop no larger than the window, an 8-bit desktop, and the low-video-memory
    // flag, which also drops the mode to 16 bits.
    const TForcedCase cases[] = {
        {"desktop as small as the window",
         {800, 600, 32, 60},
         false,
         "SetDisplay Forcing Fullscreen (SMALL)"},
        {"palettised desktop", {1024, 768, 8, 60}, false, "SetDisplay Forcing Fullscreen (PALLETTED)"},
        {"low video memory", {1024, 768, 32, 60}, true, "SetDisplay Forcing Fullscreen (MEMORY)"},
    };
    for (const TForcedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts a new renderer on its own desktop, so no state carries over from the
        // previous case.
        os::TDisplayConfig config = MakeConfig();
        config.desktop = c.desktop;
        MakeRenderer(config);
        Data().mLowMemoryVideo = c.lowMemory;
        renderer->SetDisplay(800, 600, false, false, false, false);
        EXPECT_TRUE(renderer->IsDisplayReady());
        EXPECT_TRUE(renderer->IsFullScreen());
        EXPECT_TRUE(Logged(c.line));
        // Only the low-memory case runs at 16 bits; even the 8-bit desktop gets a 32-bit
        // full-screen mode.
        EXPECT_EQ(Context().GetDisplayMode().bitsPerPixel, c.lowMemory ? 16u : 32u);
        // Going back to a window is refused while the reason holds, and none of these cases ends
        // the process.
        EXPECT_FALSE(renderer->SetFullScreen(false)) << "windowed stays refused";
        EXPECT_TRUE(renderer->IsFullScreen());
        EXPECT_TRUE(host.exits.empty());
    }
}

// Hosted in an external parent, the same impossible requests end the process with -1 instead of
// forcing full screen: first low video memory together with the pq option, with an out-of-memory
// box and no display made, then a parent window that no longer exists.
TEST_F(Lifecycle, HostedRequestsThatCannotBeMetEndTheProcess)
{
    host.hosted = true;
    host.parent = true;
    Data().mLowMemoryVideo = true;
    host.pq = true;
    renderer->SetDisplay(800, 600, false, false, false, false);
    ASSERT_EQ(host.exits, std::vector<int>{-1});
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_NE(host.boxes[0].text.find("(out of memory)"), std::string::npos);
    EXPECT_EQ(displaysMade, 0);

    // Only `exits` is cleared, so the next check sees just the second exit.
    host.exits.clear();
    host.pq = false;
    Data().mLowMemoryVideo = false;
    host.parentExists = false;
    renderer->SetDisplay(800, 600, false, false, false, false);
    EXPECT_EQ(host.exits, std::vector<int>{-1});
    EXPECT_TRUE(Logged("Error: mExternalWindowParent is lost, exiting!"));
}

// With an external parent even a full-screen request opens a non-exclusive, windowed display.
TEST_F(Lifecycle, ExternalParentMakesEveryDisplayWindowed)
{
    host.hosted = true;
    host.parent = true;
    renderer->SetDisplay(800, 600, true, false, false, false);
    EXPECT_TRUE(renderer->IsDisplayReady());
    EXPECT_FALSE(Context().GetDirectDraw()->IsExclusive());
}

// Every surface of the first display object fails, covering the try with the antialias hint and
// its plain retry; the second object succeeds, so two are made and both options read back "0".
TEST_F(Lifecycle, AntialiasHintIsDroppedWhenTheDisplayRefusesIt)
{
    renderer->SetRenderOption("hint_antialias", "1");
    renderer->SetRenderOption("antialias", "1");
    // The first primary surface (with the hint) and its plain retry fail.
    arm = [n = 0](os::TFaultInjector& faults) mutable {
        // `n` lives in the closure and counts display objects, because `arm` runs once per object
        // made.
        if (n++ == 0)
            faults.FailAlways(os::TDisplayOp::CreateSurface, os::kResultOutOfMemory);
    };
    renderer->SetDisplay(800, 600, false, false, false, false);
    EXPECT_TRUE(renderer->IsDisplayReady());
    EXPECT_EQ(renderer->GetRenderOption("hint_antialias"), TString("0"));
    EXPECT_EQ(renderer->GetRenderOption("antialias"), TString("0"));
    EXPECT_EQ(displaysMade, 2);
}

// A value set before the device exists is applied when it is made; later changes reach the live
// device at once.
TEST_F(Lifecycle, AntialiasSetBeforeTheDeviceIsAppliedAtCreation)
{
    renderer->SetRenderOption("antialias", "1");
    OpenDisplay();
    EXPECT_EQ(Data().mDevice->GetRenderState(os::TRenderState::Antialias), 1u);
    renderer->SetRenderOption("antialias", "0");
    EXPECT_EQ(Data().mDevice->GetRenderState(os::TRenderState::Antialias), 0u);
}

// Each row is set and read back: "2" for the hint reads "1", "true" for antialias reads "0", the
// blend and rectangle options read empty, and 16bitmode cannot be set directly.
TEST_F(Lifecycle, RenderOptionTable)
{
    struct TCase {
        const char* name;
        const char* value;
        const char* answer;
    };
    const TCase cases[] = {
        {"antialias", "1", "1"},       {"hint_antialias", "2", "1"},  {"new_subtractive", "1", "1"},
        {"new_subtractive", "0", "0"}, {"new_render_blend", "1", ""}, {"texture_rectangle", "1", ""},
        {"antialias", "true", "0"},    {"16bitmode", "1", "0"},
    };
    for (const TCase& c : cases) {
        renderer->SetRenderOption(c.name, c.value);
        EXPECT_EQ(renderer->GetRenderOption(c.name), TString(c.answer)) << c.name << "=" << c.value;
    }
    // The blend option reads back empty, but setting it did change the renderer's data.
    EXPECT_TRUE(Data().mNewRenderBlend);
    Data().mDisplayBpp = 16;
    // 16bitmode reports "1" once the display depth is 16, read through the draw state.
    EXPECT_EQ(state->GetOption("16bitmode"), TString("1"));
}

// `failingDisplays` display objects in a row have every surface creation fail: one failure
// switches to the other mode with its message box, two make the state fatal, log one fallback
// failure and post one quit.
TEST_F(Lifecycle, FallbackLadder)
{
    struct TCase {
        const char* name;
        bool requestFull;
        int failingDisplays; // the first n display objects refuse every surface
        bool ready;
        bool endFull;
        const char* box;
        bool fatal;
    };
    const TCase cases[] = {
        {"full screen fails, window works", true, 1, true, false,
         "Failed to initialize full screen mode. Your video card is not supported. Trying to run in a "
         "window.",
         false},
        {"window fails, full screen works", false, 1, true, true,
         "Failed to initialize windowed mode. Trying full screen.", false},
        {"both fail", true, 2, false, false, "Failed to initialize window.", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        MakeRenderer();
        // The host outlives MakeRenderer, so its records are cleared per case; `exits` is kept for
        // the check after the loop.
        host.boxes.clear();
        host.quits.clear();
        // `c` is captured by reference, which holds only within its own loop iteration.
        arm = [&c, n = 0](os::TFaultInjector& faults) mutable {
            if (n++ < c.failingDisplays)
                faults.FailAlways(os::TDisplayOp::CreateSurface, os::kResultFail);
        };
        renderer->SetDisplay(800, 600, c.requestFull, false, false, false);
        EXPECT_EQ(renderer->IsDisplayReady(), c.ready);
        EXPECT_EQ(renderer->IsFullScreen(), c.endFull);
        bool found = false;
        for (const TBox& b : host.boxes)
            found = found || b.text.find(c.box) != std::string::npos;
        EXPECT_TRUE(found) << c.box;
        EXPECT_EQ(Data().mFatal, c.fatal);
        // The log persists across cases, so the fatal case, which comes last, is the only one that
        // logged this line.
        EXPECT_EQ(CountLogged("ERROR FALLBACK FAILED"), c.fatal ? 1 : 0);
        EXPECT_EQ(host.quits.size(), c.fatal ? 1u : 0u);
        // Cleared because the closure refers to this iteration's `c`, and the forced request after
        // the loop would otherwise still call it.
        arm = nullptr;
    }
    // The fatal state ends the process on the next request.
    renderer->SetDisplay(800, 600, false, true, false, false);
    // The first exit of the test, left by the last, fatal case: a forced request in that state
    // ends the process.
    EXPECT_EQ(host.exits, std::vector<int>{-1});
}

// With the window in the background, a failed device creation only marks the display broken and
// writes "1" for dxbroken, with no message box.
TEST_F(Lifecycle, FailureInTheBackgroundOnlyMarksBroken)
{
    host.foreground = false;
    arm = [](os::TFaultInjector& f) { f.FailAlways(os::TDisplayOp::CreateDevice, os::kResultFail); };
    renderer->SetDisplay(800, 600, false, false, false, false);
    EXPECT_TRUE(Data().mBroken);
    EXPECT_TRUE(Logged("SetDisplay marking DirectX Broken: ACTIVE, BACKGROUND"));
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_EQ(GetConfig("dxbroken", ""), TString("1"));
}

// A 4-bit desktop is fatal: one box asking for 256 colours or more, and exit -1.
TEST_F(Lifecycle, TooFewColoursIsFatal)
{
    os::TDisplayConfig config = MakeConfig();
    config.desktop.bitsPerPixel = 4;
    MakeRenderer(config);
    renderer->SetDisplay(800, 600, true, false, false, false);
    EXPECT_EQ(host.exits, std::vector<int>{-1});
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_NE(host.boxes[0].text.find("256 color mode or higher"), std::string::npos);
    EXPECT_TRUE(Data().mFatal);
}

// A fake clock starting at 1000 drives platform time. CheckDevice without a display marks broken
// and stamps the time; 100 ms later it does not stamp again. The throttled marking leaves the
// stamp alone at 100 ms after it, but re-stamps at 300 ms after it.
TEST_F(Lifecycle, CheckDeviceMarksBrokenOnceAndThrottledMarkingWaits)
{
    os::TFakeClock clock(1000);
    os::TScopedClock scoped(clock);
    EXPECT_FALSE(renderer->CheckDevice()) << "no display yet";
    EXPECT_TRUE(Data().mBroken);
    EXPECT_EQ(Data().mBrokenTime, GetPlatformTime());
    clock.Advance(100);
    EXPECT_FALSE(renderer->CheckDevice());
    EXPECT_EQ(Data().mBrokenTime + 100, GetPlatformTime()) << "already broken: not marked again";
    renderer->MarkBrokenThrottled();
    EXPECT_EQ(Data().mBrokenTime + 100, GetPlatformTime());
    clock.Advance(200);
    renderer->MarkBrokenThrottled();
    EXPECT_EQ(Data().mBrokenTime, GetPlatformTime());
}

// Running out of video memory logs once, marks broken, sets a pending reconfigure and writes
// LowMemoryVideo="1" to display.xml in the common folder; a second call logs nothing more.
TEST_F(Lifecycle, OutOfVideoMemoryIsRememberedOnceAndReadBack)
{
    OpenDisplay();
    renderer->OnOutOfVideoMemory();
    EXPECT_TRUE(Logged("OutOfVideoMemory triggered!"));
    EXPECT_TRUE(Data().mBroken);
    EXPECT_TRUE(Data().mReconfigurePending);
    std::ifstream in(CommonFolder() / "display.xml");
    // Reads the whole file into one string.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Settings"), std::string::npos);
    EXPECT_NE(text.find("LowMemoryVideo=\"1\""), std::string::npos) << text;
    renderer->OnOutOfVideoMemory();
    EXPECT_EQ(CountLogged("OutOfVideoMemory triggered!"), 1);

    // The restore re-creates full screen at 16 bits and tells the user once.
    renderer->Restore();
    // The restore makes a 16-bit full-screen display, shows a "Reconfiguring" box and clears the
    // pending flag.
    EXPECT_TRUE(renderer->IsDisplayReady());
    EXPECT_TRUE(renderer->IsFullScreen());
    EXPECT_EQ(Context().GetDisplayMode().bitsPerPixel, 16u);
    ASSERT_FALSE(host.boxes.empty());
    EXPECT_EQ(host.boxes.back().caption, "Reconfiguring");
    EXPECT_FALSE(Data().mReconfigurePending);

    // The next run reads the mode back, except in a "-pq=" portal.
    MakeRenderer();
    // A new renderer reads the flag back from display.xml, and 16bitmode then reads "1"; with the
    // pq option set the flag is not read.
    EXPECT_TRUE(Data().mLowMemoryVideo);
    EXPECT_TRUE(Logged("Low memory video card setting enabled!"));
    EXPECT_EQ(renderer->GetRenderOption("16bitmode"), TString("1"));
    host.pq = true;
    MakeRenderer();
    EXPECT_FALSE(Data().mLowMemoryVideo);
}

// The first draw call fails with out of video memory during a 2D frame; the renderer logs it and
// switches to the low-memory mode.
TEST_F(Lifecycle, OutOfVideoMemoryFromADrawCallSwitchesMode)
{
    OpenDisplay();
    ASSERT_TRUE(state->BeginDraw(false));
    ASSERT_TRUE(state->Begin2d());
    Faults().FailOnCall(os::TDisplayOp::DrawPrimitive, 1, os::kResultOutOfVideoMemory);
    TTexturedVertex quad[4];
    TVertexSource source;
    source.InitTextured(quad, 4);
    state->DrawVertices(os::kPrimTriangleFan, source);
    EXPECT_TRUE(Logged("DrawVertices out of video memory"));
    EXPECT_TRUE(Data().mLowMemoryVideo);
    // Closes the frame opened above in reverse order.
    state->End2d();
    state->EndDraw(false);
}

// A lost display restored after only 2 working frames goes through SetDisplay with a new device.
// After 3 it restores surfaces in place: same device, not broken, count back to 0, assets restored
// and the cursor applied once more.
TEST_F(Lifecycle, RestoreTakesTheShortWayOnlyAfterThreeFrames)
{
    OpenDisplay();
    const auto device = Data().mDevice;
    Context().GetDirectDraw()->LoseSurfaces();
    Context().GetDirectDraw()->SetCooperativeLevel(1, os::kCoopNormal);
    renderer->MarkBroken();
    Data().mWorkingCount = 2;
    renderer->Restore();
    EXPECT_TRUE(Logged("TPlatformData::Restore: Working count too small (2). Calling SetDisplay()"));
    EXPECT_NE(Data().mDevice, device) << "re-created";
    EXPECT_TRUE(renderer->IsDisplayReady());

    const auto second = Data().mDevice;
    const int restored = host.restored;
    Context().GetDirectDraw()->LoseSurfaces();
    renderer->MarkBroken();
    Data().mWorkingCount = 3;
    renderer->Restore();
    EXPECT_EQ(Data().mDevice, second) << "surfaces restored in place";
    EXPECT_FALSE(Data().mBroken);
    EXPECT_EQ(Data().mWorkingCount, 0u);
    EXPECT_EQ(host.restored, restored + 1);
    EXPECT_EQ(host.cursorApplied, 1);
    EXPECT_EQ(Context().GetBackBuffer()->IsLost(), os::kResultOk);
}

// Each case opens a fresh display, makes the first `fires` calls of one operation fail with
// `code`, and restores with a working count of 5; `recreated` tells whether the device changed and
// `line` is an expected log line, empty when none is checked.
TEST_F(Lifecycle, RestoreOutcomes)
{
    struct TCase {
        const char* name;
        os::TDisplayOp op;
        os::TResult code;
        uint32_t fires; // calls failing in a row
        bool recreated;
        const char* line;
    };
    const TCase cases[] = {
        {"wrong mode at the level test", os::TDisplayOp::TestCooperativeLevel, os::kResultWrongMode, 1, true,
         ""},
        {"level recovers", os::TDisplayOp::TestCooperativeLevel, os::kResultNoExclusiveMode, 1, true,
         "Restore: Test Cooperative level failed. Calling SetDisplay"},
        {"another program owns the display", os::TDisplayOp::TestCooperativeLevel,
         os::kResultExclusiveModeAlreadySet, 1, false, ""},
        {"level never recovers", os::TDisplayOp::TestCooperativeLevel, os::kResultNoExclusiveMode, 100, false,
         ""},
        {"restore-all in the wrong mode", os::TDisplayOp::RestoreAllSurfaces, os::kResultWrongMode, 1, true,
         "Restore: RestoreAllSurfaces resulted in DDERR_WRONGMODE. Calling SetDisplay."},
        {"restore-all fails", os::TDisplayOp::RestoreAllSurfaces, os::kResultFail, 1, true,
         "RestoreAllSurfaces failed!"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        MakeRenderer();
        OpenDisplay();
        const auto device = Data().mDevice;
        for (uint32_t i = 1; i <= c.fires; ++i)
            Faults().FailOnCall(c.op, i, c.code);
        renderer->MarkBroken();
        Data().mWorkingCount = 5;
        // Reset so this case's sleeps are counted alone: 100 failing level tests give five sleeps
        // of 100 ms, 500 in total, and no new device.
        host.slept = 0;
        renderer->Restore();
        EXPECT_EQ(Data().mDevice != device, c.recreated);
        if (*c.line) {
            EXPECT_TRUE(Logged(c.line));
        }
        if (c.fires == 100) {
            EXPECT_EQ(host.slept, 500u) << "five passes of 100 ms";
        }
    }
}

// Without a display a restore logs and calls SetDisplay; while the host reports a minimised
// full-screen window it does not even release assets.
TEST_F(Lifecycle, RestoreWithoutADisplayCallsSetDisplay)
{
    renderer->Restore();
    EXPECT_TRUE(Logged("TPlatformData::Restore: mDirectDraw NULL. Calling SetDisplay()"));
    host.suspended = true;
    const int released = host.released;
    renderer->Restore();
    EXPECT_EQ(host.released, released) << "a minimised full-screen window waits";
}

// This adapter description with "largevramusage" set sets the adapter flag and gives a 16-bit
// full-screen display in the low-memory mode, but unlike the out-of-memory path it writes no
// display.xml.
TEST_F(Lifecycle, ChipThatWantsLessVideoMemoryRetriesAt16Bits)
{
    os::TDisplayConfig config = MakeConfig();
    config.adapters[0].identifier.description = "SiS Mirage 3 Graphics";
    MakeRenderer(config);
    SetSetting("largevramusage", "1");
    renderer->SetDisplay(800, 600, true, false, false, false);
    EXPECT_TRUE(renderer->HasAdapterFlag());
    EXPECT_TRUE(Data().mLowMemoryVideo);
    EXPECT_EQ(Context().GetDisplayMode().bitsPerPixel, 16u);
    EXPECT_FALSE(std::filesystem::exists(CommonFolder() / "display.xml")) << "not remembered";
}

// The reentrant host starts a 640 x 480 switch and a restore from inside the outer switch's asset
// release; the inner switch is ignored, and the two waits of 50 ms add up to 100.
TEST_F(Lifecycle, ReentryAndWaitingStates)
{
    // A display switch reached again from inside itself waits instead.
    struct TReentrantHost : TFakeHost {
        TRenderer* renderer = nullptr;
        int depth = 0;
        void ReleaseAllAssets() override
        {
            TFakeHost::ReleaseAllAssets();
            // Only the first release reenters, so the nested calls cannot recurse through this
            // override again.
            if (depth++ == 0) {
                renderer->SetDisplay(640, 480, false, true, false, false);
                renderer->Restore();
            }
        }
    } reentrant;
    reentrant.renderer = renderer;
    // The renderer now calls this host; the fixture's own host is put back once the reentry checks
    // are done.
    SetRendererHost(&reentrant);
    renderer->SetDisplay(800, 600, false, false, false, false);
    int w = 0, h = 0;
    bool full = false;
    renderer->GetWindowSize(w, h, full);
    EXPECT_EQ(w, 800) << "the inner request did nothing";
    EXPECT_TRUE(renderer->IsDisplayReady());
    EXPECT_EQ(reentrant.slept, 100u) << "the inner switch and the restore's switch each wait 50 ms";

    // Inside a restore, another restore marks broken and waits.
    reentrant.depth = 1;
    // Calls a restore once from inside a restore's asset release; the nested restore marks broken
    // and waits 50 ms.
    struct TRestoreHost : TFakeHost {
        TRenderer* renderer = nullptr;
        bool once = false;
        void ReleaseAllAssets() override
        {
            if (!once) {
                once = true;
                renderer->Restore();
            }
        }
    } restoring;
    restoring.renderer = renderer;
    SetRendererHost(&restoring);
    // A count of at least 3 lets the outer restore take the in-place path, which releases assets
    // and so reaches the override.
    Data().mWorkingCount = 5;
    renderer->Restore();
    EXPECT_EQ(restoring.slept, 50u);
    SetRendererHost(&host);

    // A minimised full-screen window leaves the display alone.
    host.suspended = true;
    // The fixture host, unused since the swaps, records a 100 ms wait while a minimised
    // full-screen window makes the forced request leave the display alone and unready.
    const int made = displaysMade;
    renderer->SetDisplay(800, 600, true, true, false, false);
    EXPECT_EQ(displaysMade, made);
    EXPECT_FALSE(renderer->IsDisplayReady());
    EXPECT_EQ(host.slept, 100u);
}

// With the host's portal flag set, a full-screen request opens a windowed display.
TEST_F(Lifecycle, ZylomPortalRunsWindowedAndQuiet)
{
    host.zylom = true;
    renderer->SetDisplay(800, 600, true, false, false, false);
    EXPECT_TRUE(renderer->IsDisplayReady());
    EXPECT_FALSE(renderer->IsFullScreen());
}

TEST_F(Lifecycle, FailuresThatOnlyMarkBroken)
{
    // Full screen worked before: a failed full-screen request waits for a restore.
    OpenDisplay(true);
    // Every surface of every later display fails. Full screen having worked before, the forced
    // request only marks broken after waiting 150 ms in total, tries no fallback and shows at most
    // one box.
    arm = [](os::TFaultInjector& f) { f.FailAlways(os::TDisplayOp::CreateSurface, os::kResultFail); };
    host.slept = 0;
    renderer->SetDisplay(800, 600, true, true, false, false);
    EXPECT_TRUE(Data().mBroken);
    EXPECT_EQ(host.slept, 150u);
    EXPECT_FALSE(Data().mFallbackTried);
    EXPECT_TRUE(host.boxes.size() <= 1u) << "at most the adapter box, no fallback boxes";

    // Hosted in a window: no fallback at all.
    MakeRenderer();
    host.boxes.clear();
    host.hosted = true;
    host.parent = true;
    renderer->SetDisplay(800, 600, false, false, false, false);
    EXPECT_TRUE(Data().mBroken);
    EXPECT_TRUE(host.boxes.empty());
}

} // namespace
} // namespace hmtest
