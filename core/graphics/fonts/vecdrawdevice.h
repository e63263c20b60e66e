#pragma once
// Where the vector drawer's lines go and where its calibration draws: the
// draw state and a render-target texture on the real display, a fake in
// tests (which can light pixels by a line rule of its own choosing).

#include "core/os/display/device.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class TTexture;
class TVertexSource;

class TVecDrawDevice {
public:
    virtual ~TVecDrawDevice() = default;

    // Lines are drawn untextured from here on.
    virtual void ClearTexture() = 0;
    // Draws the source (pre-transformed vertices) as a line list inside the
    // current 2D block.
    virtual void DrawLines(const TVertexSource& source) = 0;
    // Draws runs of whole pixels straight into the current target, each as
    // the line over exactly its pixels would be drawn; false when this
    // device cannot (the caller then draws the lines).
    virtual bool DrawRuns(const os::TColourRun* runs, size_t count)
    {
        (void)runs;
        (void)count;
        return false;
    }
    // Likewise masks of pixels, each pixel as its run of one pixel would be.
    virtual bool DrawMasks(const os::TColourMask* masks, size_t count)
    {
        (void)masks;
        (void)count;
        return false;
    }

    // The calibration's scratch picture, `width` x `height` with alpha;
    // false when it cannot be made.
    virtual bool CreateTestTarget(int width, int height) = 0;
    // Opens a pass that draws into the scratch picture, clears `strip`
    // ({left, top, right, bottom}) to transparent black and opens a 2D
    // block; false when the pass cannot start.
    virtual bool BeginTestPass(const int* strip) = 0;
    // Closes the block and the pass; the picture holds what was drawn.
    virtual void EndTestPass() = 0;
    // The picture's pixels (blue, green, red, alpha bytes) until
    // UnlockTestTarget; false when they cannot be read.
    virtual bool LockTestTarget(uint8_t*& pixels, int& width, int& height, int& pitchBytes) = 0;
    virtual void UnlockTestTarget() = 0;
    // Clears `strip` of the display (the pass drew there) and lets the
    // picture go.
    virtual void ReleaseTestTarget(const int* strip) = 0;
};

// Hands everything to another device; for devices that watch or change a
// part of what the drawer does.
class TForwardingVecDevice : public TVecDrawDevice {
public:
    explicit TForwardingVecDevice(TVecDrawDevice& inner) : mInner(inner) {}

    void ClearTexture() override { mInner.ClearTexture(); }
    void DrawLines(const TVertexSource& source) override { mInner.DrawLines(source); }
    bool DrawRuns(const os::TColourRun* runs, size_t count) override { return mInner.DrawRuns(runs, count); }
    bool DrawMasks(const os::TColourMask* masks, size_t count) override { return mInner.DrawMasks(masks, count); }
    bool CreateTestTarget(int width, int height) override { return mInner.CreateTestTarget(width, height); }
    bool BeginTestPass(const int* strip) override { return mInner.BeginTestPass(strip); }
    void EndTestPass() override { mInner.EndTestPass(); }
    bool LockTestTarget(uint8_t*& pixels, int& width, int& height, int& pitchBytes) override
    {
        return mInner.LockTestTarget(pixels, width, height, pitchBytes);
    }
    void UnlockTestTarget() override { mInner.UnlockTestTarget(); }
    void ReleaseTestTarget(const int* strip) override { mInner.ReleaseTestTarget(strip); }

private:
    TVecDrawDevice& mInner;
};

// The device over the draw state; lives for the whole program.
TVecDrawDevice& GetDrawStateVecDevice();
