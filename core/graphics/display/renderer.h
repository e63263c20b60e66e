#pragma once
// The display handler: creates and switches the display (windowed or full
// screen, with the fallbacks between them), marks it broken, restores it
// after the device was lost, keeps the low-video-memory mode remembered in
// "common:display.xml", and draws frames: the device states, the 2D and 3D
// modes, blend modes with their texture stages, transforms and projections,
// the two draw calls, filled rectangles, viewports and clip rectangles.
//
// One instance (CreateRenderer / GetRenderer), made by the draw state,
// which is its only drawing caller. Main thread only, except that the
// cursor thread asks IsDisplayReady. Failures are logged under
// "dxdisplayhandler".
//
// The platform reaches it through TDisplayHandler; a renderer made while a
// platform runs installs itself there and removes itself when destroyed.

#include "core/graphics/display/platformdata.h"
#include "core/os/display/devicestate.h"
#include "core/platform/color.h"
#include "core/platform/displayhandler.h"
#include "core/platform/mat.h"
#include "core/platform/rect.h"
#include "core/platform/tstring.h"

#include <atomic>
#include <memory>

class TMouseCursor;
class TTexture;
class TVertexSource;

class TRenderer : public TDisplayHandler {
public:
    TRenderer();
    ~TRenderer() override;
    TRenderer(const TRenderer&) = delete;
    TRenderer& operator=(const TRenderer&) = delete;

    // True when not broken and a device exists; otherwise marks the display
    // broken (once) and answers false.
    bool CheckDevice() override;
    // Recovers a lost display (the event pump calls it while CheckDevice fails).
    void Restore() override;
    bool IsFullScreen() const override { return mData->mFullScreen; }
    // Switches at the current size; false when windowed mode is not possible.
    bool SetFullScreen(bool fullScreen) override;
    // Where the pointer module last put the pointer, relative to the screen.
    void GetMousePosition(int& x, int& y) override;
    // Called when the window loses activation.
    void ResetWorkingCount() override { mData->mWorkingCount = 0; }

    // Display life cycle.
    void SetDisplay(int width, int height, bool fullScreen, bool force, bool quiet, bool child) override;
    void GetWindowSize(int& width, int& height, bool& fullScreen) const override;
    // The desktop mode changed: read its properties again.
    void UpdateDesktopMode() override;
    bool IsDisplayReady() const { return mData->mDisplayReady && !mData->mBroken; }
    void MarkBroken();
    // Marks broken unless marked within the last 250 ms.
    void MarkBrokenThrottled();
    // Enters the low-video-memory mode once and writes "common:display.xml".
    void OnOutOfVideoMemory() override;
    // The display switch's drawing side, through the draw state: a colour
    // fill outside any frame, the texel calibration, the clip rectangle
    // reset to the whole display.
    void FillDisplayRect(const TRect& rect, const TColor& color) override;
    void CalibrateTexelOffset() override;
    void ResetClipRect(int width, int height) override;
    // The software pointer's images; the built-in one as a plain texture.
    bool SetMouseTexture(const std::shared_ptr<TTexture>& image, int hotX, int hotY, bool busy) override;
    std::shared_ptr<TTexture> GetSystemCursorImage() override;
    // Window-client positions become display positions: a full-screen
    // window shows the display scaled to its client area.
    void SetPointerPosition(int clientX, int clientY) override;
    void MoveMouseCursor(int clientX, int clientY) override;
    void EraseMouseCursor() override;
    // The software pointer forgets where it was and what lay under it, as
    // after a picture it did not draw into (a movie's).
    void ResetMouseState();
    void ShowSystemCursor(bool shown) override;
    void ToggleDebugOverlay() override;
    bool DrawCursor() override;
    void PresentIfDirty() override;
    uint32_t GetPresentCount() const override;
    bool SaveFrontBuffer(const char* path) override;
    // After a (re)creation: assets restore, the after-restore tasks run, the
    // windows redraw. Logs "RestoreAssets: DX broken" without a device.
    void RestoreAssets();
    // "antialias", "hint_antialias", "new_subtractive", "new_render_blend";
    // the value is a decimal integer, above 0 is on. Other names are ignored.
    void SetRenderOption(const TString& name, const TString& value);
    // "1"/"0" for "antialias", "hint_antialias", "new_subtractive" and
    // "16bitmode"; "" for any other name.
    TString GetRenderOption(const TString& name) const;
    void SetVSync(bool on) override { mData->mContext->SetVSync(on); }
    bool RequiresSquareTextures() const { return mData->mSquareTexturesOnly; }
    // Top-left corner of the display on the desktop.
    TPoint GetScreenOrigin() { return mData->mContext->GetScreenOrigin(); }

    // The adapter that needs indexed draws expanded; set by the context.
    void SetAdapterFlag() { mExpandIndexed = true; }
    bool HasAdapterFlag() const { return mExpandIndexed; }
    void SetLowMemoryVideo(bool on) { mData->mLowMemoryVideo = on; }

    TPlatformData& GetData() { return *mData; }
    const TPlatformData& GetData() const { return *mData; }
    TDXContext& GetContext() { return *mData->mContext; }

    // Frames. BeginDraw skips the frame (false) while the device is lost or
    // the last flip is pending. EndDraw ends the scene, takes a requested
    // frame capture and presents; false when the frame failed.
    bool BeginDraw(bool keepFrame);
    bool EndDraw(bool present) override;

    // 2D and 3D modes; Begin2d and Begin3d answer false without a device.
    bool Begin2d();
    void End2d();
    bool Begin3d();
    void End3d() {}

    // Blend modes 0 normal, 1 opaque, 2 additive, 3 subtractive, 4
    // multiplicative; other numbers change no blend factor.
    void SetBlendMode(int mode);
    void ApplyTextureStages(int mode);
    // Binds the texture's surface to stage 0 (an empty pointer unbinds).
    void SetTexture(const std::shared_ptr<TTexture>& texture);
    // 0 point, 1 linear; other values nothing.
    void SetTextureFilter(int mode);
    // 1 wrap, 2 mirror, any other clamp.
    void SetTextureAddress(int u, int v);
    // 2 clockwise, 3 counter-clockwise, any other none.
    void SetCullMode(int mode);
    // 2 Gouraud, any other flat.
    void SetShadeMode(int mode);
    void SetZEnable(bool on);
    void SetZWriteEnable(bool on);
    void SetAmbientLight(const TColor& color);
    void SetMaterial(const os::TMaterial& material);
    void SetWorldTransform(const TMat4& m);
    void SetViewTransform(const TMat4& m);
    // Any projection; the next 2D draw derives the 2D projection again.
    void SetProjection(const TMat4& m);
    // Aspect 0: the visible viewport's height over its width.
    void SetPerspective(float nearPlane, float farPlane, float fieldOfView, float aspect);
    // Lighting and the 2D projection for vertex kind `kind`; the device's
    // vertex layout for it.
    os::TVertexKind SetVertexMode(int kind);
    // The 2D projection for the current viewport and clip rectangle.
    TMat4 Make2dProjection() const;

    void DrawVertices(int primitive, const TVertexSource& source);
    void DrawIndexedVertices(int primitive, const TVertexSource& source, const uint16_t* indices,
                             uint32_t count);
    // Inside a frame or render target without a target texture: a quad in
    // 2D mode. Otherwise a colour fill of the target texture or of the back
    // buffer, clipped. False when nothing could be filled for a failure.
    bool FillRect(const TColor& color, const TRect& rect, const std::shared_ptr<TTexture>& target);

    void GetViewport(int& left, int& top, int& right, int& bottom) const;
    void SetViewport(int left, int top, int right, int bottom);
    // The hosted display scale that drawing applies: the host's, except 1
    // inside a render-target pass, which draws at its texture's own size.
    float GetDrawScale();
    void PushViewport(int left, int top, int right, int bottom);
    // Refused (logged, kResultFail) on an empty stack.
    os::TResult PopViewport();
    void SetClipRect(const TRect& rect);
    bool ApplyCurrentViewport();

    bool IsPresentDone() override;
    void WaitForFlipDone();
    // Nothing to do: no other windows draw over a full-screen display here.
    void FlipToGdiSurface() {}

    // Render targets are the texture module's (through TTextureAccess).
    bool BeginRenderTarget(const std::shared_ptr<TTexture>& target, int mode);
    void EndRenderTarget();

private:
    void CreationFailed(int width, int height, bool fullScreen, bool quiet);
    void ApplyInitialState();
    os::TResult ApplyViewport(const TRect& rect);
    os::TResult SetState(os::TRenderState state, uint32_t value);
    os::TResult SetStage(os::TStageState state, uint32_t value);
    void ReadDisplaySettings();

    std::unique_ptr<TPlatformData> mData;
    // Set for the one adapter that draws indexed lists wrongly: indexed
    // draws are expanded into plain ones.
    bool mExpandIndexed = false;
    bool mAntialiasPending = false;
    int mMouseX = 0;
    int mMouseY = 0;
    bool mPointerKnown = false;
    // The software pointer once an image was set; the cursor thread reads it.
    std::atomic<TMouseCursor*> mCursor{nullptr};
};

// Makes the renderer (once); the draw state calls it.
TRenderer* CreateRenderer();
// Null before CreateRenderer and after DestroyRenderer.
TRenderer* GetRenderer();
void DestroyRenderer();

// Memory counters of the debug overlay; nothing updates them.
int GetMemoryUsed();
int GetMaxMemoryUsed();
