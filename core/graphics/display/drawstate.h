#pragma once
// The one object through which drawing code talks to the renderer. It
// brackets a frame (BeginDraw ... EndDraw) or a pass into a texture
// (BeginRenderTarget ... EndRenderTarget) and the 2D and 3D blocks inside
// them, refusing with a log line the calls made in the wrong state. It keeps
// the clip-rectangle stack, the current texture, the frame-time ring behind
// the frames-per-second figure and the debug overlay. Everything else goes
// unchanged to the renderer, which it creates and owns.
//
// A process-wide singleton; main thread only.

#include "core/platform/color.h"
#include "core/platform/rect.h"
#include "core/platform/tstring.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TRenderer;
class TTexture;
class TVertexSource;

class TDrawState {
public:
    static constexpr int kFrameRing = 15;

    // The singleton, made (with the renderer) on first use.
    static TDrawState* Get();
    // The singleton when it exists, else null (nothing is made).
    static TDrawState* Peek();
    // Deletes the singleton and the renderer.
    static void Destroy();

    TDrawState(const TDrawState&) = delete;
    TDrawState& operator=(const TDrawState&) = delete;

    TRenderer* GetRenderer() const { return mRenderer; }

    // The renderer's verdict becomes the drawing flag. Refused (false, the
    // open frame or pass left as it is) inside a frame or pass.
    bool BeginDraw(bool keepFrame);
    // Frame timing, the overlay, then the renderer's end of frame (with
    // presentation when `present`).
    bool EndDraw(bool present);
    // Refused (false) for plain-surface textures and inside a frame or pass.
    bool BeginRenderTarget(const std::shared_ptr<TTexture>& target, int mode);
    void EndRenderTarget();

    bool Begin2d();
    void End2d();
    bool Begin3d();
    void End3d();
    bool IsIn2d() const { return mIn2d; }
    bool IsIn3d() const { return mIn3d; }
    bool IsDrawing() const { return mDrawing || mInRenderTarget; }

    // Refused with a log line outside a 2D or 3D block.
    void DrawVertices(int32_t primitive, const TVertexSource& source);
    void DrawIndexedVertices(int32_t primitive, const TVertexSource& source, const uint16_t* indices,
                             uint32_t count);
    // Plain-surface textures are never bound: they become empty.
    void SetTexture(const std::shared_ptr<TTexture>& texture);
    std::shared_ptr<TTexture> GetTexture() const { return mTexture; }
    void SetBlendMode(int32_t mode);
    void SetCullMode(int32_t mode);
    void SetFilterMode(int32_t mode);
    // Without a target the rectangle is in viewport coordinates: moved by
    // the viewport's corner and cut to the viewport. No block is needed.
    bool FillRect(const TRect& rect, const TColor& color, const std::shared_ptr<TTexture>& target);

    // `out` holds left, top, right, bottom.
    void GetViewport(int32_t* out) const;
    void PushViewport(const TRect& rect);
    void PopViewport();
    // Applied as given, not cut to the previous top.
    void PushClipRect(const TRect& rect);
    // The bottom rectangle is never removed.
    void PopClipRect();
    // (0, 0, 0, 0) when the stack is empty.
    TRect GetClipRect() const;

    void SetOption(const TString& name, const TString& value);
    TString GetOption(const TString& name) const;
    bool RequiresSquareTextures() const;
    void ToggleDebugOverlay() { mDebugOverlay = !mDebugOverlay; }
    bool IsDebugOverlayOn() const { return mDebugOverlay; }
    float GetFramesPerSecond() const { return mFramesPerSecond; }

    // Empty, or a texture of the root window's size; others are refused
    // (false) and the stored one is kept.
    bool SetFrameCaptureTexture(const std::shared_ptr<TTexture>& texture);
    std::shared_ptr<TTexture> GetFrameCaptureTexture() const { return mFrameCapture; }

private:
    TDrawState();
    ~TDrawState();
    void DrawOverlay();

    TRenderer* mRenderer = nullptr;
    int32_t mFrameIndex = 0;
    float mFramesPerSecond = 0;
    std::array<uint32_t, kFrameRing> mFrameTimes{};
    bool mDebugOverlay = false;
    std::shared_ptr<TTexture> mTexture;
    std::shared_ptr<TTexture> mFrameCapture;
    std::vector<TRect> mClipStack;
    bool mIn2d = false;
    bool mIn3d = false;
    bool mDrawing = false;
    bool mInRenderTarget = false;
    bool mInstalledTextures = false;
};

// Ends the 2D block when its own Begin2d succeeded.
class EndDraw2dIfBegun {
public:
    explicit EndDraw2dIfBegun(bool begun) : mBegun(begun) {}
    ~EndDraw2dIfBegun();
    EndDraw2dIfBegun(const EndDraw2dIfBegun&) = delete;
    EndDraw2dIfBegun& operator=(const EndDraw2dIfBegun&) = delete;

private:
    bool mBegun;
};
