// The draw state's brackets and refusals, clip stack, frame-rate ring and
// overlay, and the renderer's frame life: BeginDraw and EndDraw with their
// device-loss paths.

#include "renderertestsupport.h"

#include "core/os/display/device.h"
#include "core/os/display/pngfile.h"

namespace hmtest {
namespace {

using DrawState = RendererTest;

TEST_F(DrawState, BlocksOutsideAFrameAreRefused)
{
    // Outside BeginDraw every block and draw call is refused with a log line, and nothing reaches
    // the device.
    OpenDisplay();
    EXPECT_FALSE(state->Begin2d());
    EXPECT_TRUE(Logged("ERROR: Calling Begin2d outside of a BeginDraw or BeginRenderTarget block!"));
    state->End2d();
    EXPECT_TRUE(Logged("End2d called when not in Begin2d state"));
    EXPECT_FALSE(state->Begin3d());
    EXPECT_TRUE(Logged("ERROR: Calling Begin3d outside of a BeginDraw or BeginRenderTarget block!"));
    state->End3d();
    EXPECT_TRUE(Logged("End3d called when not in Begin3d state"));
    TTexturedVertex quad[4];
    TVertexSource source;
    source.InitTextured(quad, 4);
    // The DrawPrimitive count is read before the three refused calls, so the last check shows none
    // of them drew.
    const uint32_t draws = Faults().CallCount(os::TDisplayOp::DrawPrimitive);
    state->DrawVertices(6, source);
    state->DrawVertices(6, source);
    const uint16_t indices[] = {0, 1, 2};
    state->DrawIndexedVertices(4, source, indices, 3);
    EXPECT_EQ(CountLogged("DrawVertices called when not in Begin2d or Begin3d state"), 2);
    EXPECT_EQ(CountLogged("DrawIndexedVertices called when not in Begin2d or Begin3d state"), 1);
    EXPECT_EQ(Faults().CallCount(os::TDisplayOp::DrawPrimitive), draws);
}

TEST_F(DrawState, NestedAndCrossedBlocks)
{
    OpenDisplay();
    ASSERT_TRUE(state->BeginDraw(false));
    ASSERT_TRUE(state->Begin2d());
    EXPECT_FALSE(state->Begin2d());
    EXPECT_TRUE(Logged("Begin2d called when already in Begin2d state"));
    EXPECT_FALSE(state->Begin3d());
    EXPECT_TRUE(Logged("Begin3d called when already in Begin2d state"));
    state->End2d();
    EXPECT_FALSE(state->IsIn2d()) << "one End2d closes it";
    ASSERT_TRUE(state->Begin3d());
    EXPECT_FALSE(state->Begin3d());
    EXPECT_TRUE(Logged("Begin3d called when already in Begin3d state"));
    EXPECT_FALSE(state->Begin2d());
    EXPECT_TRUE(Logged("Begin2d called when already in Begin3d state"));
    state->End3d();

    // A block left open across EndDraw is still closed, with a line.
    ASSERT_TRUE(state->Begin2d());
    state->EndDraw(false);
    // EndDraw does not close the open 2d block itself; the End2d that follows does.
    EXPECT_TRUE(state->IsIn2d());
    state->End2d();
    EXPECT_TRUE(Logged("ERROR: Calling End2d after EndDraw or EndRenderTarget!"));
    EXPECT_FALSE(state->IsIn2d());
    ASSERT_TRUE(state->BeginDraw(false));
    ASSERT_TRUE(state->Begin3d());
    state->EndDraw(false);
    state->End3d();
    EXPECT_TRUE(Logged("Calling End3d after EndDraw or EndRenderTarget!"));
}

TEST_F(DrawState, ScopeGuardEndsOnlyItsOwnBlock)
{
    OpenDisplay();
    ASSERT_TRUE(state->BeginDraw(false));
    {
        // EndDraw2dIfBegun takes Begin2d's result. The outer guard got true and the refused inner
        // one false, so only the outer one calls End2d when its scope ends.
        EndDraw2dIfBegun outer(state->Begin2d());
        {
            EndDraw2dIfBegun inner(state->Begin2d());
        }
        EXPECT_TRUE(state->IsIn2d()) << "the refused inner Begin2d ends nothing";
    }
    EXPECT_FALSE(state->IsIn2d());
    state->EndDraw(false);
}

TEST_F(DrawState, RenderTargetPasses)
{
    OpenDisplay();
    os::TSurfaceDesc desc;
    desc.width = desc.height = 8;
    desc.caps = os::kCapsTexture;
    desc.format = os::kFormatA8R8G8B8;
    std::shared_ptr<os::TSurface> surface;
    ASSERT_EQ(Context().GetDirectDraw()->CreateSurface(desc, surface), os::kResultOk);
    const auto target = textures.Make(surface, 8, 8);
    const auto plain = textures.Make(surface, 8, 8, true);

    // A texture made with the extra true argument is refused as a target even outside a frame. A
    // real target is refused inside BeginDraw. Neither refusal counts as a begun target.
    EXPECT_FALSE(state->BeginRenderTarget(plain, 0));
    ASSERT_TRUE(state->BeginDraw(false));
    EXPECT_FALSE(state->BeginRenderTarget(target, 0)) << "not inside a frame";
    state->EndDraw(false);
    EXPECT_EQ(textures.targetsBegun, 0);

    // BeginRenderTarget opens a drawing pass of its own and refuses a second one. It allows a 2d
    // block inside, and EndRenderTarget closes it.
    ASSERT_TRUE(state->BeginRenderTarget(target, 4));
    EXPECT_TRUE(state->IsDrawing());
    EXPECT_FALSE(state->BeginRenderTarget(target, 4));
    EXPECT_TRUE(state->Begin2d());
    state->End2d();
    state->EndRenderTarget();
    EXPECT_FALSE(state->IsDrawing());
    EXPECT_EQ(textures.targetsBegun, 1);
    EXPECT_EQ(textures.targetsEnded, 1);

    // A plain surface is never the current texture.
    state->SetTexture(plain);
    EXPECT_EQ(state->GetTexture(), nullptr);
}

TEST_F(DrawState, ClipStackKeepsItsBottom)
{
    // The stack starts empty and reads as the empty rectangle, and a pop on it does nothing. A pop
    // also never removes the last rectangle, so after a push and pop of 800x600 that rectangle
    // stays current.
    OpenDisplay();
    EXPECT_EQ(state->GetClipRect(), TRect());
    state->PopClipRect();
    state->PushClipRect(TRect(0, 0, 800, 600));
    state->PopClipRect();
    EXPECT_EQ(state->GetClipRect(), TRect(0, 0, 800, 600));
    state->PushClipRect(TRect(500, 500, 900, 900)); // not cut to the previous top
    EXPECT_EQ(state->GetClipRect(), TRect(500, 500, 900, 900));
    // The renderer's own clip field follows the top of the stack, and it goes back to the bottom
    // entry after the pop.
    EXPECT_EQ(Data().mClipRect, TRect(500, 500, 900, 900));
    state->PopClipRect();
    EXPECT_EQ(Data().mClipRect, TRect(0, 0, 800, 600));
}

// The fill (50, -10)-(150, 20) is shifted by the viewport's (100, 100) to (150, 90)-(250, 120). It
// is then cut to the viewport, giving (150, 100)-(200, 120). So (150, 100) and (199, 119) are
// white, and x 200, y 99, x 149 and y 120 are black.
TEST_F(DrawState, FillRectIsInViewportCoordinates)
{
    OpenDisplay();
    state->PushClipRect(TRect(0, 0, 800, 600));
    state->PushViewport(TRect(100, 100, 200, 200));
    EXPECT_TRUE(state->FillRect(TRect(50, -10, 150, 20), TColor(1, 1, 1, 1), nullptr));
    const std::vector<uint32_t> px = os::ReadSurfacePixels(*Context().GetBackBuffer());
    // The back buffer is 800 pixels wide, so a pixel is at y * 800 + x.
    auto at = [&px](int x, int y) { return px[size_t(y) * 800 + size_t(x)]; };
    EXPECT_EQ(at(150, 100), 0xFFFFFFFFu);
    EXPECT_EQ(at(199, 119), 0xFFFFFFFFu);
    EXPECT_EQ(at(200, 110), 0xFF000000u) << "cut to the viewport";
    EXPECT_EQ(at(150, 99), 0xFF000000u);
    EXPECT_EQ(at(149, 110), 0xFF000000u);
    EXPECT_EQ(at(150, 120), 0xFF000000u);
    state->PopViewport();
}

// Inside a frame a fill is a quad that covers what lies under it, whatever
// its colour's alpha: 1, 0 (how clears write black) or in between.
TEST_F(DrawState, FillsCoverWhateverTheirAlpha)
{
    OpenDisplay();
    // Pixel (4, 4) lies under both fills and must lose its white. Pixel (8, 4) lies just right of
    // the 8-wide black fill. Pixels are read before EndDraw.
    for (const float alpha : {1.0f, 0.0f, 0.78125f, 0.5f}) {
        ASSERT_TRUE(state->BeginDraw(false));
        ASSERT_TRUE(state->FillRect(TRect(0, 0, 16, 16), TColor(1, 1, 1, 1), nullptr));
        ASSERT_TRUE(state->FillRect(TRect(0, 0, 8, 16), TColor(0, 0, 0, alpha), nullptr));
        const std::vector<uint32_t> px = os::ReadSurfacePixels(*Context().GetBackBuffer());
        state->EndDraw(false);
        EXPECT_EQ(px[4 * 800 + 4] & 0xFFFFFFu, 0u) << alpha;
        EXPECT_EQ(px[4 * 800 + 8] & 0xFFFFFFu, 0xFFFFFFu) << "beside the fill " << alpha;
    }
}

TEST_F(DrawState, FrameRateRing)
{
    // A fake clock starting at 5000 ms serves as the time source for this test's scope.
    os::TFakeClock clock(5000);
    os::TScopedClock scoped(clock);
    // Fourteen EndDraws, at 5000 to 5260 ms, give no figure; the rate reads 0 until fifteen frame
    // times are held.
    for (int i = 0; i < 14; ++i) {
        state->EndDraw(false);
        clock.Advance(20);
        EXPECT_EQ(state->GetFramesPerSecond(), 0.0f) << "frame " << i + 1;
    }
    state->EndDraw(false);
    // The fifteenth, at 5280 ms, spans 280 ms from the oldest at 5000, so the rate is 15 × 1000 /
    // 280, about 53.57.
    EXPECT_NEAR(state->GetFramesPerSecond(), 15000.0f / 280.0f, 1e-3);
    // Fifteen frames within one millisecond keep the last figure.
    for (int i = 0; i < 15; ++i)
        state->EndDraw(false);
    EXPECT_NEAR(state->GetFramesPerSecond(), 15000.0f / 280.0f, 1e-3);
}

TEST_F(DrawState, DebugOverlayText)
{
    OpenDisplay();
    // The byte counts show in kB: 4096 gives 4kB, while the non-number and the settings left unset
    // give 0kB. FPS is 0 because no rate exists yet.
    SetSetting("current_sprite_count", "12");
    SetSetting("texture_ram_allocated", "4096");
    SetSetting("max_texture_ram_allocated", "lots");
    state->ToggleDebugOverlay();
    ASSERT_TRUE(state->BeginDraw(false));
    state->EndDraw(false);
    // While the overlay is on, each EndDraw hands the host one text.
    ASSERT_EQ(host.overlay.size(), 1u);
    EXPECT_EQ(host.overlay[0],
              "Marrowdale Version 4.0.23.1<br>0.000000 FPS<tab pos='150'>Sprites: 12<br>Mem: "
              "0kB<tab pos='150'>TexMem: 4kB<br>MaxMem: 0kB<tab pos='150'>MaxTexMem: 0kB<br>");
    // Drawing the overlay leaves no 2d block open after EndDraw.
    EXPECT_FALSE(state->IsIn2d());
    state->ToggleDebugOverlay();
    ASSERT_TRUE(state->BeginDraw(false));
    state->EndDraw(false);
    // Toggled off, the second frame adds no text.
    EXPECT_EQ(host.overlay.size(), 1u);
}

TEST_F(DrawState, FrameCaptureTextureMustMatchTheRoot)
{
    OpenDisplay();
    const auto wrong = textures.Make(nullptr, 640, 480);
    const auto right = textures.Make(nullptr, 800, 600);
    // Only a texture the size of the 800x600 display is accepted, and the refused 640x480 one
    // leaves the earlier choice in place.
    EXPECT_TRUE(state->SetFrameCaptureTexture(right));
    EXPECT_FALSE(state->SetFrameCaptureTexture(wrong));
    EXPECT_EQ(state->GetFrameCaptureTexture(), right);

    // EndDraw copies the frame into it once; a refused pass tries again.
    textures.acceptTargets = false;
    ASSERT_TRUE(state->BeginDraw(false));
    state->EndDraw(true);
    // With targets refused, the capture texture stays set for the next frame.
    EXPECT_EQ(state->GetFrameCaptureTexture(), right);
    textures.acceptTargets = true;
    ASSERT_TRUE(state->BeginDraw(false));
    state->EndDraw(true);
    // Once the pass succeeds the texture is cleared, so there are two begun passes but only one
    // ended.
    EXPECT_EQ(state->GetFrameCaptureTexture(), nullptr);
    EXPECT_EQ(textures.targetsBegun, 2);
    EXPECT_EQ(textures.targetsEnded, 1);
}

TEST_F(DrawState, FramePresentsTheBackBuffer)
{
    OpenDisplay(true);
    const uint32_t flips = Faults().CallCount(os::TDisplayOp::Flip);
    ASSERT_TRUE(state->BeginDraw(false));
    // BeginDraw sets the working count to 1.
    EXPECT_EQ(Data().mWorkingCount, 1u);
    EXPECT_TRUE(state->IsDrawing());
    EXPECT_TRUE(state->EndDraw(true));
    EXPECT_FALSE(state->IsDrawing());
    EXPECT_EQ(Faults().CallCount(os::TDisplayOp::Flip), flips + 1);
    ASSERT_TRUE(state->BeginDraw(false));
    EXPECT_TRUE(state->EndDraw(false));
    EXPECT_EQ(Faults().CallCount(os::TDisplayOp::Flip), flips + 1) << "no present asked";
    // With the host's window manager suspended, EndDraw still succeeds but skips the flip.
    host.wmSuspended = true;
    ASSERT_TRUE(state->BeginDraw(false));
    EXPECT_TRUE(state->EndDraw(true));
    EXPECT_EQ(Faults().CallCount(os::TDisplayOp::Flip), flips + 1) << "a movie covers the game";
}

// A frame begun inside a frame is refused: the open one goes on and ends,
// and the frames after it begin and end as before.
TEST_F(DrawState, BeginDrawInsideAFrameIsRefused)
{
    OpenDisplay(true);
    ASSERT_TRUE(state->BeginDraw(false));
    EXPECT_FALSE(state->BeginDraw(false));
    EXPECT_TRUE(Logged("ERROR: Calling BeginDraw inside a BeginDraw or BeginRenderTarget block!"));
    EXPECT_TRUE(state->IsDrawing());
    EXPECT_TRUE(state->EndDraw(true));
    // Equal BeginScene and EndScene counts show the refused nested BeginDraw started no second
    // scene.
    EXPECT_EQ(Faults().CallCount(os::TDisplayOp::BeginScene), Faults().CallCount(os::TDisplayOp::EndScene));
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(state->BeginDraw(false)) << frame;
        EXPECT_TRUE(state->EndDraw(true)) << frame;
    }
}

TEST_F(DrawState, BeginDrawSkipsOrRecovers)
{
    EXPECT_FALSE(state->BeginDraw(false)) << "no display";
    OpenDisplay(true);

    // A pending flip skips the frame silently.
    Faults().FailOnCall(os::TDisplayOp::GetFlipStatus, 1, os::kResultWasStillDrawing);
    EXPECT_FALSE(state->BeginDraw(false));
    EXPECT_FALSE(Logged("DX Error"));
    EXPECT_FALSE(Data().mBroken);

    // Keeping the frame needs the copy from the front buffer.
    Faults().FailOnCall(os::TDisplayOp::BltFast, 1, os::kResultFail);
    // Here BeginDraw is asked to keep the previous frame, and the failed BltFast marks the
    // renderer broken.
    EXPECT_FALSE(state->BeginDraw(true));
    EXPECT_TRUE(Data().mBroken);
    EXPECT_FALSE(state->BeginDraw(false)) << "broken";
    // The broken mark is cleared by hand so the later cases can begin frames.
    Data().mBroken = false;

    // A lost surface at BeginScene restores and tries once more.
    Data().mWorkingCount = 0;
    Faults().FailOnCall(os::TDisplayOp::BeginScene, 1, os::kResultSurfaceLost);
    EXPECT_TRUE(state->BeginDraw(false));
    EXPECT_TRUE(Logged("TRenderer::BeginDraw: DDERR_SURFACELOST on BeginScene"));
    EXPECT_TRUE(Logged("Working count too small (0)"));
    state->EndDraw(false);

    // Any other BeginScene failure skips the frame.
    Faults().FailOnCall(os::TDisplayOp::BeginScene, 1, os::kResultFail);
    EXPECT_FALSE(state->BeginDraw(false));
    // A BeginDraw that fails at BeginScene leaves no scene open, so no EndScene is owed.
    EXPECT_FALSE(Data().mInScene);
}

TEST_F(DrawState, LostFrontBufferMarksBrokenOnlyInTheForeground)
{
    OpenDisplay(true);
    // In the background a lost front buffer fails BeginDraw without marking it broken. In the
    // foreground the same loss marks it broken, and CheckDevice then fails.
    host.foreground = false;
    Context().GetDirectDraw()->LoseSurfaces();
    EXPECT_FALSE(state->BeginDraw(false));
    EXPECT_FALSE(Data().mBroken);
    host.foreground = true;
    EXPECT_FALSE(state->BeginDraw(false));
    EXPECT_TRUE(Data().mBroken);
    EXPECT_FALSE(renderer->CheckDevice());
}

TEST_F(DrawState, EndDrawFailures)
{
    struct TCase {
        const char* name;
        os::TDisplayOp op;
        os::TResult code;
        const char* line;
        bool broken;
    };
    // A failed EndScene marks the renderer broken and logs nothing checked here. Flip failures log
    // their line and restore by making the display once more, leaving the renderer not broken.
    const TCase cases[] = {
        {"scene end failed", os::TDisplayOp::EndScene, os::kResultSceneEndFailed, "", true},
        {"lost at present", os::TDisplayOp::Flip, os::kResultSurfaceLost,
         "TPlatform::EndDraw: DDERR_SURFACELOST on UpdateFrame or EndScene", false},
        {"other present failure", os::TDisplayOp::Flip, os::kResultInvalidParams,
         "TPlatform::EndDraw: Unexpected error (see above) on UpdateFrame or EndScene", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh renderer per case keeps one case's broken mark from reaching the next.
        MakeRenderer();
        OpenDisplay(true);
        ASSERT_TRUE(state->BeginDraw(false));
        // The failure is set after BeginDraw, so EndDraw is the call that meets it.
        Faults().FailOnCall(c.op, 1, c.code);
        const int made = displaysMade;
        EXPECT_FALSE(state->EndDraw(true));
        EXPECT_EQ(Data().mBroken, c.broken);
        // An empty line text means the case checks neither a log line nor a remade display.
        if (*c.line) {
            EXPECT_TRUE(Logged(c.line));
            EXPECT_EQ(displaysMade, made + 1) << "restored by making the display again (few frames)";
        }
    }
}

} // namespace
} // namespace hmtest
