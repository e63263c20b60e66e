#pragma once
// The renderer's display record: the device context and the interfaces
// taken from it, the viewport and clip rectangles, and the flags of the
// display's life cycle (ready, broken, fallback tried, fatal, low video
// memory) and of frame drawing. Owned by TRenderer.

#include "core/graphics/display/dxcontext.h"
#include "core/platform/mat.h"
#include "core/platform/rect.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

class TTexture;

class TPlatformData {
public:
    TPlatformData(TRenderer* renderer);
    ~TPlatformData();
    TPlatformData(const TPlatformData&) = delete;
    TPlatformData& operator=(const TPlatformData&) = delete;

    // Recovers a lost or broken display: restores its surfaces when the
    // device is otherwise fine, else makes the display again.
    void Restore();

    std::shared_ptr<os::TDisplay> mDirectDraw;
    std::shared_ptr<os::TDisplay> mDirect3D;
    std::shared_ptr<os::TDevice> mDevice;
    std::unique_ptr<TDXContext> mContext;
    std::shared_ptr<os::TSurface> mScreenTarget;
    std::list<TRect> mViewportStack; // front = last pushed
    TRect mViewport;
    TRect mScreenRect;
    TRect mClipRect;
    TRect mTargetViewport;
    bool mFullScreen = false;
    int mBlendMode = -1;
    int mDisplayBpp = 0;
    // Read by the cursor thread (IsDisplayReady) while the main thread writes.
    std::atomic<bool> mDisplayReady{false};
    std::atomic<bool> mBroken{false};
    bool mReconfigurePending = false;
    bool mZWrite = false;
    bool mZEnable = false;
    int mTargetMode = 0;
    std::shared_ptr<TTexture> mTargetTexture;
    bool mFallbackTried = false;
    bool mFatal = false;
    bool mSeparateTextureMemory = false;
    bool mNoSpecularGouraud = false;
    bool mSquareTexturesOnly = false;
    uint32_t mWorkingCount = 0;
    uint32_t mBrokenTime = 0;
    bool mWasFullScreen = false;
    bool mLowMemoryVideo = false;
    bool mInSetDisplay = false;
    bool mInRestore = false;
    bool mInScene = false;
    bool mProjectionDirty = true;
    TMat4 mProjection;
    float mNearPlane = 0.1f;
    float mFarPlane = 1000.0f;
    bool mAntialias = false;
    bool mHintAntialias = false;
    bool mNewSubtractive = false;
    bool mNewRenderBlend = false;
    bool mCalibrated = false;
    float mTexelOffset = -0.5f;
    // Identity index list 0, 1, 2, ... for chips that draw only indexed.
    std::vector<uint16_t> mIndexList;

private:
    TRenderer* mRenderer;
};
