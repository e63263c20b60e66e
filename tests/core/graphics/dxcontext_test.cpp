// The device context and the display under it: chip work-arounds, device
// and Z-format choice, refused devices, full-screen depth and adapter
// choice, presentation.

#include "renderertestsupport.h"

#include "core/os/display/device.h"

namespace hmtest {
namespace {

using DxContext = RendererTest;

// Starts from the default fake configuration and changes only the first adapter's description, so
// each case differs from the others by chip name alone.
os::TDisplayConfig ConfigWithChip(const char* description)
{
    os::TDisplayConfig config = MakeConfig();
    config.adapters[0].identifier.description = description;
    return config;
}

TEST_F(DxContext, ChipWorkArounds)
{
    struct TCase {
        const char* description;
        bool brokenIndexed;
        bool expandIndexed;
    };
    // The match is exact text, not a family: "Intel 965 Express Chipset" expects the
    // indexed-vertex setting, but "Intel(R) G965 Express Chipset" and "Intel(R) 965" do not. The
    // SiS name gets the adapter flag only without a trailing space.
    const TCase cases[] = {
        {"Intel(R) 82945G Express Chipset Family", true, false},
        {"Intel(R) 82810E Graphics Controller", true, false},
        {"Intel 82845G/GL/GE/PE/GV Graphics Controller", true, false},
        {"Mobile Intel(R) 915GM/GMS,910GML Express Chipset Family", true, false},
        {"Intel 965 Express Chipset", true, false},
        {"Intel(R) G965 Express Chipset", false, false},
        {"Intel(R) 965", false, false},
        {"Radeon 82945", false, false},
        {"SiS Mirage 3 Graphics", false, true},
        {"SiS Mirage 3 Graphics ", false, false},
        {"Test display", false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.description);
        // Cleared every round so that a setting switched on for an earlier chip cannot satisfy a
        // later case's expectation.
        SettingsMap().clear();
        MakeRenderer(ConfigWithChip(c.description));
        // The work-arounds are checked only after the display has been opened on the new renderer.
        OpenDisplay();
        EXPECT_EQ(IsEnabled("brokenindexedverts"), c.brokenIndexed);
        EXPECT_EQ(renderer->HasAdapterFlag(), c.expandIndexed);
    }
    // The last case's chip is expected in the log as an indented, quoted description line.
    EXPECT_TRUE(Logged("  Description: 'Test display'"));
}

TEST_F(DxContext, RefusedDevices)
{
    struct TCase {
        const char* name;
        std::function<void(os::TDisplayConfig&)> change;
        const char* line;
    };
    // Each case spoils one capability of the single default device. The three capability cases
    // share the no-hardware message, while the texture-size and Z-format cases each log their own
    // line.
    const TCase cases[] = {
        {"no 1024 textures", [](os::TDisplayConfig& c) { c.devices[0].maxTextureHeight = 512; },
         "TDXContext::Create - context does not support 1024x1024 textures! Failing!"},
        {"software only", [](os::TDisplayConfig& c) { c.devices[0].devCaps = 0; },
         "TDXContext::Create failed! Could not find a hardware renderer."},
        {"no Gouraud colour", [](os::TDisplayConfig& c) { c.devices[0].shadeCaps = 0; },
         "TDXContext::Create failed! Could not find a hardware renderer."},
        {"no 32-bit rendering", [](os::TDisplayConfig& c) { c.devices[0].renderDepths = os::kDepth16; },
         "TDXContext::Create failed! Could not find a hardware renderer."},
        {"no Z format of 16 bits", [](os::TDisplayConfig& c) { c.zBufferFormats = {}; },
         "No Z-buffer format of at least 16 bits"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        os::TDisplayConfig config = MakeConfig();
        c.change(config);
        MakeRenderer(config);
        // A refused windowed 800 x 600 32-bit request must return false and leave no device
        // behind.
        EXPECT_FALSE(Context().Create(1, false, 800, 600, 32, 0));
        EXPECT_EQ(Context().GetDevice(), nullptr);
        EXPECT_TRUE(Logged(c.line));
    }
    // The refused 1024 device takes its display with it.
    os::TDisplayConfig config = MakeConfig();
    // This time the width is cut instead of the height, and the request is full screen. The
    // DirectDraw object must be gone after the failure, not just the device.
    config.devices[0].maxTextureWidth = 512;
    MakeRenderer(config);
    EXPECT_FALSE(Context().Create(1, true, 800, 600, 32, 0));
    EXPECT_EQ(Context().GetDirectDraw(), nullptr);
}

TEST_F(DxContext, DeviceChoice)
{
    os::TDisplayConfig config = MakeConfig();
    os::TDeviceCaps software;
    software.guid = os::TGuid{9};
    software.name = "software";
    software.devCaps = 0;
    os::TDeviceCaps plain;
    plain.guid = os::TGuid{7};
    plain.name = "plain hardware";
    plain.devCaps = os::kDevCapsHwRasterization;
    // Copying the default device keeps all its capabilities, so this is the richest of the three.
    // The plain device has hardware rasterisation only, and the software device has no
    // capabilities at all.
    os::TDeviceCaps tnl = config.devices[0];
    tnl.name = "transform and light";

    struct TCase {
        std::vector<os::TDeviceCaps> devices;
        bool hosted;
        const char* chosen;
        bool hardware;
    };
    // Unhosted, the transform-and-light device wins in any position, with plain hardware next.
    // Hosted, the software device is taken even when plain hardware is listed first.
    const TCase cases[] = {
        {{plain, tnl, software}, false, "transform and light", true},
        {{tnl, plain}, false, "transform and light", true},
        {{plain, software}, false, "plain hardware", true},
        {{software}, true, "software", false},
        {{plain, software}, true, "software", false}, // the last qualifying one
    };
    for (const TCase& c : cases) {
        config.devices = c.devices;
        MakeRenderer(config);
        // Set after MakeRenderer and before Create, so the hosted flag is in place when Create
        // chooses the device.
        host.hosted = c.hosted;
        ASSERT_TRUE(Context().Create(1, false, 800, 600, 32, 0)) << c.chosen;
        EXPECT_EQ(Context().GetDeviceDesc().name, c.chosen);
        EXPECT_EQ(Context().IsHardwareDevice(), c.hardware);
        const os::TSurface& z = *Context().GetBackBuffer()->GetAttachedSurface(os::kCapsZBuffer);
        // The Z buffer must sit in system memory exactly when the chosen device is not a hardware
        // one.
        EXPECT_EQ((z.GetDesc().caps & os::kCapsSystemMemory) != 0, !c.hardware);
    }
}

TEST_F(DxContext, ZBufferTakesTheFirstPlainDepthFormatOfSixteenBits)
{
    os::TDisplayConfig config = MakeConfig();
    os::TPixelFormat stencil = os::kFormatZ24X8;
    stencil.flags |= os::kFormatAlphaPixels; // not the Z flag alone
    os::TPixelFormat z8 = os::kFormatZ16;
    z8.depthMask = 0xFF;
    // In list order, z8 has only an 8-bit depth mask and stencil carries an extra flag. Z24X8 is
    // therefore the first that qualifies, ahead of the Z16 listed after it.
    config.zBufferFormats = {z8, stencil, os::kFormatZ24X8, os::kFormatZ16};
    MakeRenderer(config);
    ASSERT_TRUE(Context().Create(1, false, 800, 600, 32, 0));
    EXPECT_EQ(Context().GetZBufferFormat(), os::kFormatZ24X8);
}

TEST_F(DxContext, DeviceCreationFailuresLeaveTheirReasons)
{
    // Only the first device creation fails, with the no-palette result.
    arm = [](os::TFaultInjector& f) {
        f.FailOnCall(os::TDisplayOp::CreateDevice, 1, os::kResultNoPaletteAttached);
    };
    EXPECT_FALSE(Context().Create(1, false, 800, 600, 32, 0));
    EXPECT_EQ(Context().GetDesktopColours(), 32);
    // This failure must not produce a "DX Error" log line.
    EXPECT_FALSE(Logged("DX Error")) << "not logged";

    // Through the renderer the window request falls back as on a palettised desktop.
    MakeRenderer();
    // The mutable counter fails only the first display made, so the full-screen retry that follows
    // the notice succeeds.
    arm = [n = 0](os::TFaultInjector& f) mutable {
        if (n++ == 0)
            f.FailOnCall(os::TDisplayOp::CreateDevice, 1, os::kResultNoPaletteAttached);
    };
    renderer->SetDisplay(800, 600, false, false, false, false);
    ASSERT_FALSE(host.boxes.empty());
    EXPECT_EQ(host.boxes[0].text,
              "Cannot run in 256 color mode or lower in a window. Switching to full screen.");
    EXPECT_TRUE(renderer->IsFullScreen());
    EXPECT_TRUE(renderer->IsDisplayReady());
    // Cleared so the fault does not reach the next renderer's displays.
    arm = nullptr;

    MakeRenderer();
    arm = [](os::TFaultInjector& f) {
        f.FailOnCall(os::TDisplayOp::CreateDevice, 1, os::kResultSurfaceNotInVideoMemory);
    };
    EXPECT_FALSE(Context().Create(1, false, 800, 600, 32, 0));
    // After the not-in-video-memory failure the context reports the back buffer as being in video
    // memory. The next unfaulted Create builds it there.
    EXPECT_TRUE(Context().IsBackBufferInVideoMemory());
    arm = nullptr;
    ASSERT_TRUE(Context().Create(1, false, 800, 600, 32, 0));
    EXPECT_NE(Context().GetBackBuffer()->GetDesc().caps & os::kCapsVideoMemory, 0u);
}

TEST_F(DxContext, WindowedOutOfVideoMemoryRefusesWindowsFromThenOn)
{
    os::TDisplayConfig config = MakeConfig();
    // That is 1,921,000 bytes against 1,920,000 for a 32-bit 800 x 600 back buffer.
    config.adapters[0].videoMemory = 800 * 600 * 4 + 1000; // the back buffer, not the Z buffer
    MakeRenderer(config);
    EXPECT_FALSE(Context().Create(1, false, 800, 600, 32, 0));
    EXPECT_TRUE(Context().IsWindowedOutOfVideoMemory());
    // A 640 x 480 window needs only 1,228,800 bytes and would fit, so this refusal comes from the
    // remembered out-of-memory state alone.
    EXPECT_FALSE(Context().Create(1, false, 640, 480, 32, 0));

    // The renderer falls back to full screen with the memory notice.
    MakeRenderer(config);
    // Emptied so that box 0 can only be the fallback notice.
    host.boxes.clear();
    renderer->SetDisplay(800, 600, false, false, false, false);
    ASSERT_FALSE(host.boxes.empty());
    EXPECT_EQ(host.boxes[0].text,
              "Cannot run in a window: Insufficient video memory. Switching to full screen.");
    EXPECT_TRUE(renderer->IsFullScreen());
}

// The default (machine-sized) budget, and the setting that stands in for a
// small card.
TEST_F(DxContext, VideoMemorySettingShrinksTheDefaultBudget)
{
    struct TCase {
        const char* value;
        bool outOfMemory;
    };
    // 1,000,000 bytes is below the 1,920,000 an 800 x 600 back buffer needs. The negative and
    // non-numeric values are expected to leave the default budget in force.
    const TCase cases[] = {
        {"", false},
        {"1000000", true}, // under an 800 x 600 back buffer
        {"-5", false},
        {"lots", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.value);
        SetSetting(TString("videomemory"), TString(c.value));
        // A fresh draw state and renderer for each case, so the setting is read again rather than
        // kept from the previous round.
        TDrawState::Destroy(); // the default configuration, none set by the test
        state = TDrawState::Get();
        renderer = GetRenderer();
        EXPECT_EQ(Context().Create(1, false, 800, 600, 32, 0), !c.outOfMemory);
        EXPECT_EQ(Context().IsWindowedOutOfVideoMemory(), c.outOfMemory);
    }
}

TEST_F(DxContext, FullScreenDepthChoice)
{
    struct TCase {
        const char* name;
        std::vector<uint32_t> depths; // listed at 800 x 600
        uint64_t videoMemory;
        uint32_t chosen;
        const char* line;
    };
    // 64ull << 20 is 64 MiB and 12ull << 20 is 12 MiB. In the last two cases the log still names
    // 32 bpp even though 16 or 24 is the mode actually chosen.
    const TCase cases[] = {
        {"as asked", {16, 32}, 64ull << 20, 32, "Created screen at 32 bpp."},
        {"little video memory", {16, 32}, 12ull << 20, 16, "Created screen at 16 bpp."},
        {"no 32 bits, 16 listed", {24, 16}, 64ull << 20, 16, "Created screen at 32 bpp."},
        {"only 8 and 24", {8, 24}, 64ull << 20, 24, "Created screen at 32 bpp."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        os::TDisplayConfig config = MakeConfig();
        config.adapters[0].modes.clear();
        for (uint32_t d : c.depths)
            config.adapters[0].modes.push_back(os::TDisplayMode{800, 600, d, 60});
        config.adapters[0].videoMemory = c.videoMemory;
        // All three render depths are allowed, so only the listed modes and the video memory
        // decide the outcome.
        config.devices[0].renderDepths = os::kDepth16 | os::kDepth24 | os::kDepth32;
        MakeRenderer(config);
        ASSERT_TRUE(Context().Create(1, true, 800, 600, 32, 0));
        EXPECT_EQ(Context().GetDisplayMode().bitsPerPixel, c.chosen);
        EXPECT_TRUE(Logged(c.line));
    }
}

TEST_F(DxContext, FullScreenTriesEveryAdapterOnce)
{
    os::TDisplayConfig config = MakeConfig();
    // Two copies of the primary, each given a guid and its own description, make three adapters in
    // all.
    for (uint8_t i = 1; i <= 2; ++i) {
        os::TAdapterInfo second = config.adapters[0];
        second.hasGuid = true;
        second.guid = os::TGuid{0xA0, i};
        second.identifier.description = "adapter " + std::to_string(i);
        config.adapters.push_back(second);
    }
    MakeRenderer(config);
    // The primary and the first secondary refuse the mode; the second works.
    arm = [n = 0](os::TFaultInjector& f) mutable {
        if (n++ < 2)
            f.FailAlways(os::TDisplayOp::SetDisplayMode, os::kResultUnsupportedMode);
    };
    ASSERT_TRUE(Context().Create(1, true, 800, 600, 32, 0));
    EXPECT_EQ(displaysMade, 3);
    EXPECT_EQ(Context().GetDirectDraw()->GetDeviceIdentifier().description, "adapter 2");
    EXPECT_EQ(CountLogged("Failed to create screen at 32 bpp."), 2);
    // No box is shown, because one adapter succeeded.
    EXPECT_TRUE(host.boxes.empty());

    // Every adapter fails and none ever worked: one box per request.
    CDisplay display(config);
    arm = [](os::TFaultInjector& f) {
        f.FailAlways(os::TDisplayOp::SetDisplayMode, os::kResultUnsupportedMode);
    };
    // Reset so that the count covers only this display's attempts.
    displaysMade = 0;
    EXPECT_EQ(display.CreateFullScreen(1, 800, 600, 32, 0), os::kResultFail);
    EXPECT_EQ(displaysMade, 3);
    // Both the box and the log line are expected for a single request in which every adapter
    // fails. A repeated request adds a second box.
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].icon, TRendererHost::TBoxIcon::kError);
    EXPECT_NE(host.boxes[0].text.find("isn't compatible with your display"), std::string::npos);
    EXPECT_TRUE(Logged("Failed to create a DirectDraw device after trying all GUIDs"));
    EXPECT_EQ(display.CreateFullScreen(1, 800, 600, 32, 0), os::kResultFail);
    EXPECT_EQ(host.boxes.size(), 2u);
}

TEST_F(DxContext, HostedDisplaysAreScaled)
{
    host.hosted = true;
    host.scale = 1.5f;
    ASSERT_TRUE(Context().Create(1, false, 800, 600, 32, 0));
    // Hosted with scale 1.5, the 800 x 600 request becomes 1200 x 900 for both the back buffer and
    // its Z buffer.
    EXPECT_EQ(Context().GetBackBuffer()->GetWidth(), 1200u);
    EXPECT_EQ(Context().GetBackBuffer()->GetAttachedSurface(os::kCapsZBuffer)->GetHeight(), 900u);
}

TEST_F(DxContext, WindowFitTestCountsOneEdgeOneFrameAndTheCaption)
{
    // With a desktop of 806 x 625, an 800 x 600 window just fits. This means 6 pixels of width and
    // 25 of height go to the window's edge, frame and caption.
    Context().SetDesktopMode(-1, 806, 625);
    EXPECT_FALSE(Context().WindowExceedsDesktop(800, 600));
    EXPECT_TRUE(Context().WindowExceedsDesktop(801, 600));
    EXPECT_TRUE(Context().WindowExceedsDesktop(800, 601));
}

TEST_F(DxContext, PresentShowsTheBackBuffer)
{
    // PrepareSurfaces returns `ready`, and the draw and restore calls are counted so that
    // Present's use of the overlay can be checked.
    struct TOverlay : TCursorOverlay {
        bool ready = true;
        int drawn = 0, restored = 0;
        bool PrepareSurfaces() override { return ready; }
        void DrawInto(os::TSurface&) override { ++drawn; }
        void RestoreBackground(os::TSurface&) override { ++restored; }
    } overlay;
    Context().SetCursorOverlay(&overlay);
    OpenDisplay();
    os::TBltFx fx;
    fx.fillColor = 0x123456;
    Context().GetBackBuffer()->Blt(nullptr, nullptr, nullptr, os::kBltColorFill, &fx);
    EXPECT_EQ(Context().Present(), os::kResultOk);
    // The fill 0x123456 reads back from the front buffer with alpha 0xFF.
    EXPECT_EQ(Context().GetFrontBuffer()->Codec().Read(Context().GetFrontBuffer()->Row(10)), 0xFF123456u);
    EXPECT_EQ(overlay.drawn, 1);
    EXPECT_EQ(overlay.restored, 1) << "windowed: the back buffer loses the pointer again";

    // Without pointer surfaces, Present still returns Ok but leaves the previous frame on the
    // front buffer.
    overlay.ready = false;
    fx.fillColor = 0x654321;
    Context().GetBackBuffer()->Blt(nullptr, nullptr, nullptr, os::kBltColorFill, &fx);
    EXPECT_EQ(Context().Present(), os::kResultOk) << "a frame without pointer surfaces is skipped";
    EXPECT_EQ(Context().GetFrontBuffer()->Codec().Read(Context().GetFrontBuffer()->Row(10)), 0xFF123456u);
    // Detached before the stack overlay goes out of scope.
    Context().SetCursorOverlay(nullptr);
}

TEST_F(DxContext, PresentGivesUpOnAFlipThatNeverEnds)
{
    // Full screen, so Present goes through Flip.
    OpenDisplay(true);
    Faults().FailAlways(os::TDisplayOp::Flip, os::kResultWasStillDrawing);
    host.slept = 0;
    EXPECT_EQ(Context().Present(), os::kResultWasStillDrawing);
    // A flip that keeps returning still-drawing makes Present sleep 100 in total on the host and
    // then hand back that result.
    EXPECT_EQ(host.slept, 100u);
    Faults().Clear(os::TDisplayOp::Flip);
    // Only the first flip is busy, so the retry succeeds.
    Faults().FailOnCall(os::TDisplayOp::Flip, 1, os::kResultWasStillDrawing);
    EXPECT_EQ(Context().Present(), os::kResultOk) << "a short wait is retried";
}

TEST_F(DxContext, CopyFrontToBackInFullScreen)
{
    OpenDisplay(true);
    os::TBltFx fx;
    fx.fillColor = 0xABCDEF;
    Context().GetFrontBuffer()->Blt(nullptr, nullptr, nullptr, os::kBltColorFill, &fx);
    EXPECT_TRUE(Context().CopyFrontToBack());
    EXPECT_EQ(Context().GetBackBuffer()->Codec().Read(Context().GetBackBuffer()->Row(5)), 0xFFABCDEFu);
    // A lost surface on the copy makes CopyFrontToBack fail and log a line beginning "File
    // directx".
    Faults().FailOnCall(os::TDisplayOp::BltFast, 1, os::kResultSurfaceLost);
    EXPECT_FALSE(Context().CopyFrontToBack());
    EXPECT_TRUE(Logged("File directx"));
}

TEST_F(DxContext, WindowedDisplayOfAChildWindowLeavesTheWindowAlone)
{
    const os::TDisplayConfig config = MakeConfig();
    CDisplay display(config);
    // With the child flag, no window mode is set and the window rect starts at the origin with the
    // requested size. Without the flag, one mode request is made.
    ASSERT_EQ(display.CreateWindowed(1, 0, 320, 200, false, CDisplay::kFlagChild), os::kResultOk);
    EXPECT_TRUE(host.windowModes.empty());
    EXPECT_EQ(display.GetBackBuffer()->GetWidth(), 320u);
    EXPECT_EQ(display.GetWindowRect(), TRect(0, 0, 320, 200));
    ASSERT_EQ(display.CreateWindowed(1, 0, 320, 200, false, 0), os::kResultOk);
    ASSERT_EQ(host.windowModes.size(), 1u);
    EXPECT_EQ(host.windowModes[0], std::make_pair(false, false));
    // After release, the DirectDraw object is gone and PresentFrame answers kResultPointer.
    EXPECT_EQ(display.ReleaseObjects(), 0);
    EXPECT_EQ(display.GetDirectDraw(), nullptr);
    EXPECT_EQ(display.PresentFrame(), os::kResultPointer);
}

} // namespace
} // namespace hmtest
