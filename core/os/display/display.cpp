/*
 * Builds the default software display configuration and runs the display object over it. Create
 * picks an adapter, SetCooperativeLevel claims or releases the process-wide exclusive slot, and
 * SetDisplayMode and CreateSurface then rely on that state. CreateSurface resolves the size and
 * format, reserves bytes from the shared TDisplayCore budget and attaches the flip back buffer and
 * mip levels. LoseSurfaces, ChangeDesktopMode and the destructor bump the core's lost generation,
 * so surfaces still held report lost. TestCooperativeLevel and RestoreAllSurfaces read the flags
 * those calls set.
 */
#include "core/os/display/display.h"

#include <SDL.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

namespace os {
namespace {

// Largest width or height CreateSurface accepts; it also keeps the 32-bit row arithmetic in
// ChainBytes from overflowing.
constexpr uint32_t kMaxSurfaceSide = 16384;

// The display object holding exclusive mode, if any.
std::atomic<const TDisplay*> gExclusiveOwner{nullptr};

// Sums the bytes of a surface and its smaller levels, with each row padded to a multiple of 4. For
// example, 64 x 64 at 4 bytes with 3 levels gives 16384 + 4096 + 1024 = 21504.
uint64_t ChainBytes(uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t levels)
{
    uint64_t total = 0;
    for (uint32_t i = 0; i < levels; ++i) {
        total += uint64_t((width * bytesPerPixel + 3) & ~3u) * height;
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
    }
    return total;
}

// Counts levels down to 1 x 1, with each side halved and floored at 1. For example, 8 x 2 goes to
// 4 x 1, then 2 x 1, then 1 x 1, which is 4 levels.
uint32_t FullChainLevels(uint32_t width, uint32_t height)
{
    uint32_t levels = 1;
    while (width > 1 || height > 1) {
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
        ++levels;
    }
    return levels;
}

} // namespace

uint64_t SoftwareVideoMemory()
{
    // Used when the machine will not say: more than any game here needs.
    constexpr uint64_t kFallback = 4ull << 30;
    uint64_t bytes = kFallback;
    // The budget is physical memory, lowered to the address-space limit when one is set; the
    // fallback stands when sysconf reports nothing.
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && pageSize > 0)
        bytes = uint64_t(pages) * uint64_t(pageSize);
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        uint64_t(limit.rlim_cur) < bytes)
        bytes = uint64_t(limit.rlim_cur);
    return bytes;
}

TDisplayConfig MakeDefaultDisplayConfig()
{
    TDisplayConfig config;
    TAdapterInfo adapter;
    adapter.name = "display";
    adapter.description = "Hollowmere software display";
    adapter.identifier.driver = "hmsoftdisplay";
    adapter.identifier.description = "Hollowmere software display";
    adapter.identifier.driverVersion = (uint64_t(1) << 32) | 0;
    adapter.videoMemory = SoftwareVideoMemory();
    // SDL is only queried when its video subsystem is already up; otherwise only the fixed sizes
    // below are offered and config.desktop keeps its struct default.
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        const int count = SDL_GetNumDisplayModes(0);
        for (int i = 0; i < count; ++i) {
            SDL_DisplayMode m;
            if (SDL_GetDisplayMode(0, i, &m) != 0 || m.w <= 0 || m.h <= 0)
                continue;
            for (uint32_t bpp : {16u, 32u}) {
                // Each SDL size is offered at both 16 and 32 bits whatever SDL's depth is. A
                // negative refresh rate is clamped to 0, and the find skips exact duplicates.
                TDisplayMode mode{uint32_t(m.w), uint32_t(m.h), bpp, uint32_t(std::max(m.refresh_rate, 0))};
                if (std::find(adapter.modes.begin(), adapter.modes.end(), mode) == adapter.modes.end())
                    adapter.modes.push_back(mode);
            }
        }
        SDL_DisplayMode desktop;
        if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0) {
            // The desktop is recorded at 32 bits regardless of SDL's format; mMode starts from
            // this value in the constructor.
            config.desktop = TDisplayMode{uint32_t(desktop.w), uint32_t(desktop.h), 32,
                                          uint32_t(std::max(desktop.refresh_rate, 0))};
            // The desktop's own size is always a mode, listed or not.
            for (uint32_t bpp : {16u, 32u}) {
                TDisplayMode mode{config.desktop.width, config.desktop.height, bpp, config.desktop.refreshHz};
                if (std::find(adapter.modes.begin(), adapter.modes.end(), mode) == adapter.modes.end())
                    adapter.modes.push_back(mode);
            }
        }
    }
    // The picture is scaled to the window, so the usual sizes are always
    // offered besides what SDL lists.
    const uint32_t sizes[][2] = {{640, 480},  {800, 600},   {1024, 768},
                                 {1280, 720}, {1280, 1024}, {1920, 1080}};
    for (const auto& size : sizes)
        for (uint32_t bpp : {16u, 32u}) {
            // This match ignores refresh rate, so a listed size at any rate keeps the 60 Hz
            // default from being added.
            const bool listed =
                std::any_of(adapter.modes.begin(), adapter.modes.end(), [&](const TDisplayMode& m) {
                    return m.width == size[0] && m.height == size[1] && m.bitsPerPixel == bpp;
                });
            if (!listed)
                adapter.modes.push_back(TDisplayMode{size[0], size[1], bpp, 60});
        }
    config.adapters.push_back(adapter);

    TDeviceCaps device;
    device.guid = TGuid{0x48, 0x4D, 0x52, 0x41, 0x53, 0x54, 0x45, 0x52, 1, 0, 0, 0, 0, 0, 0, 1};
    device.name = "Hollowmere rasterizer";
    device.description = "Software rasterizer";
    config.devices.push_back(device);
    config.textureFormats = {kFormatA8R8G8B8, kFormatX8R8G8B8, kFormatR5G6B5,
                             kFormatX1R5G5B5, kFormatA4R4G4B4, kFormatR8G8B8};
    config.zBufferFormats = {kFormatZ16, kFormatZ24X8, kFormatZ32};
    return config;
}

std::vector<TAdapterInfo> EnumerateAdapters(const TDisplayConfig& config)
{
    return config.adapters;
}

// With a GUID, the first adapter whose GUID matches is chosen. Without one, the first adapter
// lacking a GUID is chosen, or else the first adapter. An unmatched GUID, or an empty adapter
// list, gives kResultNotFound and leaves out null.
TResult TDisplay::Create(const TDisplayConfig& config, const TGuid* guid, std::shared_ptr<TDisplay>& out)
{
    out.reset();
    const TAdapterInfo* chosen = nullptr;
    for (const TAdapterInfo& a : config.adapters) {
        if (guid ? (a.hasGuid && a.guid == *guid) : !a.hasGuid) {
            chosen = &a;
            break;
        }
    }
    if (!chosen && !guid && !config.adapters.empty())
        chosen = &config.adapters.front();
    if (!chosen)
        return kResultNotFound;
    out.reset(new TDisplay(config, *chosen));
    return kResultOk;
}

TDisplay::TDisplay(const TDisplayConfig& config, const TAdapterInfo& adapter)
    : mCore(std::make_shared<TDisplayCore>()), mConfig(config), mAdapter(adapter), mMode(config.desktop),
      mDesktop(config.desktop)
{
    // The budget comes from the chosen adapter, not from the configuration's first adapter.
    mCore->SetBudget(adapter.videoMemory);
}

TDisplay::~TDisplay()
{
    // Clears the exclusive slot only when this object holds it, so another display's claim
    // survives.
    const TDisplay* self = this;
    gExclusiveOwner.compare_exchange_strong(self, nullptr);
    // Surfaces the engine still holds outlive the display; they report lost.
    mCore->mLostGeneration.fetch_add(1);
    // Drops the hook so the core, which surfaces may keep alive, no longer calls into this
    // display's state.
    mCore->SetFrontChangedHook({});
}

TResult TDisplay::SetCooperativeLevel(uint32_t window, uint32_t flags)
{
    if (TResult r = Faults().Check(TDisplayOp::SetCooperativeLevel); Failed(r))
        return r;
    const bool full = (flags & kCoopFullScreen) != 0;
    const bool exclusive = (flags & kCoopExclusive) != 0;
    // Full screen and exclusive must come together, and kCoopNormal cannot join them. Flags of 0
    // pass here, but then CreateSurface refuses a primary.
    if (full != exclusive || (full && (flags & kCoopNormal)))
        return kResultInvalidParams;
    if (exclusive) {
        const TDisplay* expected = nullptr;
        // A failed exchange loads the current owner into expected, so a display that already holds
        // the slot may call again.
        if (!gExclusiveOwner.compare_exchange_strong(expected, this) && expected != this)
            return kResultExclusiveModeAlreadySet;
    } else {
        const TDisplay* self = this;
        gExclusiveOwner.compare_exchange_strong(self, nullptr);
    }
    mWindow = window;
    mCoopFlags = flags;
    mExclusive = exclusive;
    // Any successful call clears the lost and wrong-mode flags, so resetting the level is how a
    // caller recovers cooperative state.
    mExclusiveLost = false;
    mWrongMode = false;
    mCore->SetWindowed(!exclusive);
    return kResultOk;
}

std::vector<TDisplayMode> TDisplay::GetDisplayModes() const
{
    return mAdapter.modes;
}

TResult TDisplay::SetDisplayMode(uint32_t width, uint32_t height, uint32_t bitsPerPixel, uint32_t refreshHz)
{
    if (TResult r = Faults().Check(TDisplayOp::SetDisplayMode); Failed(r))
        return r;
    if (!mExclusive)
        return kResultNoExclusiveMode;
    // A refreshHz of 0 accepts the first listed mode of that size and depth. A listed rate of 0 is
    // then replaced by the desktop's rate, so GetMonitorFrequency reports a real number.
    for (const TDisplayMode& m : mAdapter.modes) {
        if (m.width == width && m.height == height && m.bitsPerPixel == bitsPerPixel &&
            (refreshHz == 0 || m.refreshHz == refreshHz)) {
            mMode = m;
            if (mMode.refreshHz == 0)
                mMode.refreshHz = mDesktop.refreshHz;
            return kResultOk;
        }
    }
    return kResultUnsupportedMode;
}

TResult TDisplay::RestoreDisplayMode()
{
    mMode = mDesktop;
    return kResultOk;
}

// Any depth other than 15, 16 or 24 falls to X8R8G8B8, including 0.
TPixelFormat TDisplay::GetDisplayFormat() const
{
    switch (mMode.bitsPerPixel) {
    case 15:
        return kFormatX1R5G5B5;
    case 16:
        return kFormatR5G6B5;
    case 24:
        return kFormatR8G8B8;
    default:
        return kFormatX8R8G8B8;
    }
}

void TDisplay::SetWindowRect(int32_t x, int32_t y, uint32_t width, uint32_t height)
{
    mCore->SetScreenOrigin(x, y);
    mWindowWidth = width;
    mWindowHeight = height;
}

TResult TDisplay::CreateSurface(const TSurfaceDesc& requested, std::shared_ptr<TSurface>& out)
{
    out.reset();
    if (TResult r = Faults().Check(TDisplayOp::CreateSurface); Failed(r))
        return r;
    TSurfaceDesc desc = requested;
    const bool primary = (desc.caps & kCapsPrimary) != 0;
    const bool zbuffer = (desc.caps & kCapsZBuffer) != 0;
    const bool texture = (desc.caps & kCapsTexture) != 0;
    if (int(primary) + int(zbuffer) + int(texture) > 1)
        return kResultInvalidParams;
    // A primary's size is never taken from the request: it is the current mode when exclusive,
    // else the window rect, else the desktop. The format is always the display format.
    if (primary) {
        if (mCoopFlags == 0)
            return kResultInvalidObject;
        if (mExclusive) {
            desc.width = mMode.width;
            desc.height = mMode.height;
        } else {
            desc.width = mWindowWidth ? mWindowWidth : mDesktop.width;
            desc.height = mWindowHeight ? mWindowHeight : mDesktop.height;
            // A flip chain needs exclusive mode; a windowed primary only blits.
            if (desc.caps & kCapsFlip)
                return kResultNoExclusiveMode;
        }
        desc.format = GetDisplayFormat();
    } else if (desc.format.flags == 0) {
        if (zbuffer)
            return kResultInvalidParams;
        desc.format = GetDisplayFormat();
    }
    if (desc.width == 0 || desc.height == 0 || desc.width > kMaxSurfaceSide || desc.height > kMaxSurfaceSide)
        return kResultInvalidParams;
    if (zbuffer ? !IsSupportedDepthFormat(desc.format) : !IsSupportedColorFormat(desc.format))
        return kResultInvalidParams;
    // Textures are further limited to the configured texture formats, and that failure is reported
    // as an unsupported mode rather than bad parameters.
    if (texture && std::find(mConfig.textureFormats.begin(), mConfig.textureFormats.end(), desc.format) ==
                       mConfig.textureFormats.end())
        return kResultUnsupportedMode;
    const bool flipChain = primary && (desc.caps & kCapsFlip);
    if (flipChain && desc.backBufferCount != 1)
        return kResultInvalidParams;

    uint32_t levels = 1;
    if (texture && (desc.caps & kCapsMipMap)) {
        const uint32_t full = FullChainLevels(desc.width, desc.height);
        // A mipLevels of 0 means the full chain, and larger requests are capped. For example, 8 x
        // 2 with mipLevels 0 or 10 gets 4 levels.
        levels = desc.mipLevels == 0 ? full : std::min(desc.mipLevels, full);
    }
    desc.mipLevels = levels;
    // Everything not asking for system memory is marked video memory and reserved from the budget.
    const bool video = !(desc.caps & kCapsSystemMemory);
    if (video)
        desc.caps |= kCapsVideoMemory;
    const uint32_t bpp = desc.format.BytesPerPixel();
    uint64_t bytes = ChainBytes(desc.width, desc.height, bpp, levels);
    // The back buffer is the same size as the front, so the whole chain's cost is reserved at once
    // and the back buffer carries 0.
    if (flipChain)
        bytes *= 2;
    if (video && !mCore->Reserve(bytes))
        return kResultOutOfVideoMemory;

    // The top surface carries the reservation; the others ride on it.
    std::shared_ptr<TSurface> top = std::make_shared<TSurface>(mCore, desc, video ? bytes : 0);
    if (flipChain) {
        TSurfaceDesc back = desc;
        back.caps =
            (desc.caps & ~(kCapsPrimary | kCapsFlip | kCapsComplex)) | kCapsBackBuffer | kCaps3dDevice;
        top->AddAttachedSurface(std::make_shared<TSurface>(mCore, back, 0));
    }
    if (levels > 1) {
        TSurface* parent = top.get();
        uint32_t w = desc.width;
        uint32_t h = desc.height;
        for (uint32_t i = 1; i < levels; ++i) {
            w = std::max(1u, w / 2);
            h = std::max(1u, h / 2);
            TSurfaceDesc level = desc;
            level.width = w;
            level.height = h;
            // Each level records how many levels remain from it down. For 4 levels, the sizes are
            // 8 x 2, 4 x 1, 2 x 1 and 1 x 1, carrying 4, 3, 2 and 1.
            level.mipLevels = levels - i;
            auto child = std::make_shared<TSurface>(mCore, level, 0);
            // Levels hang as a chain, each attached to the previous level, not all to the top.
            parent->AddAttachedSurface(child);
            parent = child.get();
        }
    }
    // The core is told about the primary and about every top surface; attached back buffers and
    // mip levels go only through their parent.
    if (primary)
        mCore->SetPrimary(top);
    mCore->AddSurface(top);
    out = top;
    return kResultOk;
}

void TDisplay::GetAvailableVideoMemory(uint64_t& total, uint64_t& free) const
{
    total = mCore->GetBudget();
    const uint64_t used = mCore->GetUsed();
    // Used can exceed the budget after SetVideoMemoryBudget lowers it, so free is clamped to 0
    // instead of wrapping.
    free = used > total ? 0 : total - used;
}

void TDisplay::SetVideoMemoryBudget(uint64_t bytes)
{
    mCore->SetBudget(bytes);
}

TResult TDisplay::WaitForVerticalBlank(uint32_t flags)
{
    return kResultOk;
}

TResult TDisplay::CooperativeState() const
{
    // Wrong mode is reported ahead of a lost exclusive mode when both flags are set.
    if (mWrongMode)
        return kResultWrongMode;
    if (mExclusiveLost)
        return kResultNoExclusiveMode;
    return kResultOk;
}

TResult TDisplay::TestCooperativeLevel()
{
    if (TResult r = Faults().Check(TDisplayOp::TestCooperativeLevel); Failed(r))
        return r;
    return CooperativeState();
}

TResult TDisplay::RestoreAllSurfaces()
{
    if (TResult r = Faults().Check(TDisplayOp::RestoreAllSurfaces); Failed(r))
        return r;
    if (TResult r = CooperativeState(); Failed(r))
        return r;
    // Restoring is refused until the cooperative state is fine again, and then reaches every
    // surface the core holds live.
    for (const std::shared_ptr<TSurface>& s : mCore->LiveSurfaces())
        s->RestoreMemory();
    return kResultOk;
}

void TDisplay::LoseSurfaces()
{
    // Bumping the generation makes every surface created earlier report lost; only an exclusive
    // display also marks its exclusive mode lost.
    mCore->mLostGeneration.fetch_add(1);
    if (mExclusive)
        mExclusiveLost = true;
}

void TDisplay::ChangeDesktopMode(const TDisplayMode& mode)
{
    mDesktop = mode;
    // A windowed display follows the new desktop at once and reports wrong mode. An exclusive
    // display keeps its mode, but RestoreDisplayMode later returns to the new desktop.
    if (!mExclusive) {
        mMode = mode;
        mWrongMode = true;
        mCore->mLostGeneration.fetch_add(1);
    }
}

std::vector<TPixelFormat> TDisplay::EnumerateZBufferFormats(const TGuid& device) const
{
    // An unknown device GUID yields an empty list; every known device shares the same Z buffer
    // formats.
    for (const TDeviceCaps& d : mConfig.devices)
        if (d.guid == device)
            return mConfig.zBufferFormats;
    return {};
}

TResult TDisplay::CreateDevice(const TGuid& device, const std::shared_ptr<TSurface>& target,
                               std::shared_ptr<TDevice>& out)
{
    out.reset();
    if (TResult r = Faults().Check(TDisplayOp::CreateDevice); Failed(r))
        return r;
    // The target must be a 3D-device surface in a colour format; attached flip back buffers are
    // given kCaps3dDevice when created.
    if (!target || !(target->GetDesc().caps & kCaps3dDevice) || !IsSupportedColorFormat(target->GetFormat()))
        return kResultInvalidParams;
    const TDeviceCaps* caps = nullptr;
    // No break, so with duplicate GUIDs the last matching device's caps win.
    for (const TDeviceCaps& d : mConfig.devices)
        if (d.guid == device)
            caps = &d;
    if (!caps)
        return kResultNotFound;
    if ((caps->devCaps & kDevCapsHwRasterization) && !(target->GetDesc().caps & kCapsVideoMemory))
        return kResultSurfaceNotInVideoMemory;
    // A target lost through LoseSurfaces or a mode change must be restored before a device is made
    // on it.
    if (Failed(target->IsLost()))
        return kResultSurfaceLost;
    out = std::make_shared<TDevice>(mCore, *caps, target);
    return kResultOk;
}

} // namespace os
