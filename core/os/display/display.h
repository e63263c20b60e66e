#pragma once
// The display object: one adapter's screen and everything made on it. It
// answers the adapter's modes and identifier, takes a cooperative level,
// switches display modes, makes surfaces (primary with its flip chain or a
// windowed primary, off-screen surfaces, textures with mip chains, Z
// buffers) against a video-memory budget, enumerates and creates drawing
// devices, and can be made to lose its surfaces. Main thread only, except
// that surfaces may be blitted from the cursor thread under the presenter's
// mouse mutex.

#include "core/os/display/device.h"
#include "core/os/display/displayconfig.h"
#include "core/os/display/displaycore.h"
#include "core/os/display/surface.h"

#include <memory>
#include <vector>

namespace os {

enum TCooperativeFlags : uint32_t {
    kCoopNormal = 0x8,
    kCoopFullScreen = 0x1,
    kCoopExclusive = 0x10,
    kCoopFpuPreserve = 0x1000,
};

enum TWaitForBlankFlags : uint32_t { kWaitBlankBegin = 1 };

// Adapters as a display enumeration lists them: the primary first.
std::vector<TAdapterInfo> EnumerateAdapters(const TDisplayConfig& config);

class TDisplay {
public:
    // Opens the adapter with `guid` (null: the primary). kResultNotFound
    // for an unknown GUID; the fault injector's CreateSurface rule does not
    // apply here.
    static TResult Create(const TDisplayConfig& config, const TGuid* guid, std::shared_ptr<TDisplay>& out);
    ~TDisplay();
    TDisplay(const TDisplay&) = delete;
    TDisplay& operator=(const TDisplay&) = delete;

    TFaultInjector& Faults() { return mCore->Faults(); }
    const std::shared_ptr<TDisplayCore>& Core() const { return mCore; }

    // `window` is an opaque handle of the caller's. Full screen requires
    // kCoopExclusive; kResultExclusiveModeAlreadySet while another display
    // object of the process holds exclusive mode.
    TResult SetCooperativeLevel(uint32_t window, uint32_t flags);
    bool IsExclusive() const { return mExclusive; }

    std::vector<TDisplayMode> GetDisplayModes() const;
    // Needs exclusive mode; the mode must be listed (kResultUnsupportedMode).
    TResult SetDisplayMode(uint32_t width, uint32_t height, uint32_t bitsPerPixel, uint32_t refreshHz);
    TResult RestoreDisplayMode();
    // The current mode (the desktop until a mode is set), its pixel format.
    TDisplayMode GetDisplayMode() const { return mMode; }
    TPixelFormat GetDisplayFormat() const;

    // Creates a surface from `desc`: a primary (the screen; kCapsFlip with
    // backBufferCount 1 makes a flip chain, windowed primaries take the
    // window size given by SetWindowSize), an off-screen plain surface, a
    // texture (kCapsMipMap with mipLevels levels) or a Z buffer (format
    // required). Surfaces in video memory (the default for everything but
    // kCapsSystemMemory) count against the budget: kResultOutOfVideoMemory.
    TResult CreateSurface(const TSurfaceDesc& desc, std::shared_ptr<TSurface>& out);

    // Windowed presentation: the client area's desktop position and size.
    void SetWindowRect(int32_t x, int32_t y, uint32_t width, uint32_t height);

    // Bytes of video memory in all and not in use.
    void GetAvailableVideoMemory(uint64_t& total, uint64_t& free) const;
    void SetVideoMemoryBudget(uint64_t bytes);
    uint32_t GetMonitorFrequency() const { return mMode.refreshHz; }
    TDeviceIdentifier GetDeviceIdentifier() const { return mAdapter.identifier; }
    const TAdapterInfo& GetAdapter() const { return mAdapter; }
    // Returns at once: the software display has no beam to wait for.
    TResult WaitForVerticalBlank(uint32_t flags);

    // kResultOk while the display is usable; kResultWrongMode after the
    // desktop mode changed under a windowed display; kResultNoExclusiveMode
    // while a full-screen display lost its exclusive mode.
    TResult TestCooperativeLevel();
    TResult RestoreAllSurfaces();
    // Simulates another program taking the screen: every video-memory and
    // screen surface is lost; exclusive mode is lost too.
    void LoseSurfaces();
    // Simulates a desktop mode change under a windowed display.
    void ChangeDesktopMode(const TDisplayMode& mode);

    std::vector<TDeviceCaps> EnumerateDevices() const { return mConfig.devices; }
    std::vector<TPixelFormat> EnumerateZBufferFormats(const TGuid& device) const;
    std::vector<TPixelFormat> EnumerateTextureFormats() const { return mConfig.textureFormats; }
    // A device on `target` (kCaps3dDevice). The target must be in video
    // memory for a hardware device (kResultSurfaceNotInVideoMemory).
    TResult CreateDevice(const TGuid& device, const std::shared_ptr<TSurface>& target,
                         std::shared_ptr<TDevice>& out);
    // Managed textures are not kept here; nothing to evict.
    TResult EvictManagedTextures() { return kResultOk; }

private:
    TDisplay(const TDisplayConfig& config, const TAdapterInfo& adapter);
    // What TestCooperativeLevel answers, without its fault check.
    TResult CooperativeState() const;

    std::shared_ptr<TDisplayCore> mCore;
    TDisplayConfig mConfig;
    TAdapterInfo mAdapter;
    TDisplayMode mMode;
    TDisplayMode mDesktop;
    uint32_t mWindow = 0;
    uint32_t mCoopFlags = 0;
    bool mExclusive = false;
    bool mExclusiveLost = false;
    bool mWrongMode = false;
    uint32_t mWindowWidth = 0;
    uint32_t mWindowHeight = 0;
};

} // namespace os
